// ReConform's reading and matching of two edit lists (goal: 100,000 events in each list in
// under 5 s, reading and matching together): cuts of many reels, one reel and one source
// used by every event, and a million events.

#include "export/Reconform.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>
#include "support/ProjectTestAccess.h"

namespace
{
/** Frames at 25 fps from 01:00:00:00. */
juce::String timecode (int frames)
{
    frames += 90000;
    return juce::String::formatted ("%02d:%02d:%02d:%02d", frames / 90000, frames / 1500 % 60, frames / 25 % 60, frames % 25);
}

/** count events of four frames over reels reels (one reel: every event the same source),
    the new cut the old one's events in reverse order. */
std::pair<juce::String, juce::String> cuts (int count, int reels)
{
    std::string oldText, newText;   // juce::String would measure itself at every append
    for (int i = 0; i < count; ++i)
    {
        const auto k = reels > 1 ? i / reels : 0;
        const auto head = juce::String (i + 1).paddedLeft ('0', 6) + " R" + juce::String (i % reels) + " V C "
                          + timecode (4 * k) + " " + timecode (4 * k + 4) + " ";
        oldText += (head + timecode (4 * i) + " " + timecode (4 * i + 4) + "\n").toStdString();
        newText += (head + timecode (4 * (count - 1 - i)) + " " + timecode (4 * (count - i)) + "\n").toStdString();
    }
    return { juce::String (oldText), juce::String (newText) };
}

void readAndMatch (benchmark::State& state)
{
    const auto [oldText, newText] = cuts ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
    {
        const auto oldCut = vesk::reconform::parseEdl (oldText, 2);
        const auto newCut = vesk::reconform::parseEdl (newText, 2);
        benchmark::DoNotOptimize (vesk::reconform::match (oldCut, newCut));
    }
}
/** The whole preview from two files, on a session with one clip over the whole programme,
    which the new cut cuts at every event. */
void previewOnASession (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto [oldText, newText] = cuts (count, 25);
    const auto folder = juce::File::createTempFile ("reconform");
    folder.createDirectory();
    const auto oldEdl = folder.getChildFile ("vecchio.edl"), newEdl = folder.getChildFile ("nuovo.edl");
    if (! oldEdl.replaceWithText (oldText) || ! newEdl.replaceWithText (newText))
    {
        state.SkipWithError ("the lists could not be written");
        return;
    }

    juce::AudioFormatManager formats;
    vesk::Project project (formats, 48000.0);
    project.newSession (false);
    auto values = project.settings();
    values.tcFormat = 2;
    values.tcStart = 3600.0;
    project.setSettings (values);
    project.tracks().createTrack();
    auto asset = std::make_shared<vesk::Asset>();
    asset->missing = true;
    asset->length = (juce::int64) count * 4 * 1920;
    vesk::Clip clip;
    clip.id = fieldsOf (project).nextClipId++;
    clip.asset = asset;
    clip.length = asset->length;
    fieldsOf (project).session.tracks.back().clips.push_back (clip);

    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::reconform::run (project, oldEdl, newEdl, true, false, false));
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (previewOnASession)->Arg (100000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (readAndMatch)->Args ({ 100000, 25 })->Args ({ 10000, 1 })->Args ({ 1000000, 25 })->Unit (benchmark::kMillisecond)->Iterations (1);
