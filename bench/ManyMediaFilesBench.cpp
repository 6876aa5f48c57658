// The first load of a session of many small media files: the session is read once with
// an empty "Cache" folder, each source decoded into a cache file of its own there, then
// read again, each cache file found. The sources are WAV files of 20 ms (mono, 48 kHz,
// 16-bit) in the session's "Media" folder, as clips side by side on 16 tracks, 1,000,
// 4,000 and 16,000 of them.
//
// Reports firstLoadSeconds, secondLoadSeconds and the first load's milliseconds a file
// (msPerFile), which stays level from size to size when the first load grows with the
// files, not with their square. Everything written is removed after each size.

#include "model/Project.h"
#include "model/SessionReader.h"
#include "support/ProjectTestAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int fileSamples = 960;
constexpr int tracks = 16;

bool writeSource (const juce::File& file, int index)
{
    juce::WavAudioFormat wav;
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, 1, 16, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return false;
    }

    juce::AudioBuffer<float> samples (1, fileSamples);
    const auto step = 2.0 * juce::MathConstants<double>::pi * (110.0 + index % 997) / rate;
    for (int i = 0; i < fileSamples; ++i)
        samples.setSample (0, i, 0.1f * (float) std::sin (step * i));
    return writer->writeFromAudioSampleBuffer (samples, 0, fileSamples);
}

void firstLoadOfManyFiles (benchmark::State& state)
{
    const auto files = (int) state.range (0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("quillory-bench-files", "", false);
        struct Cleanup
        {
            juce::File folder;
            ~Cleanup() { folder.deleteRecursively(); }
        } cleanup { root };

        const auto sessionFile = root.getChildFile ("Film").getChildFile ("Film.qly");
        const auto media = ProjectFiles::mediaFolderFor (sessionFile);
        if (! media.createDirectory())
        {
            state.SkipWithError ("the session folder cannot be made");
            return;
        }

        // The session: placeholders suffice to write it; the reads below decode the files.
        {
            Project project (formats, rate);
            project.newSession (false);
            for (int t = 0; t < tracks; ++t)
                project.tracks().createTrack();

            auto& session = fieldsOf (project).session;
            for (int f = 0; f < files; ++f)
            {
                const auto source = media.getChildFile ("battuta" + juce::String (f + 1) + ".wav");
                if (! writeSource (source, f))
                {
                    state.SkipWithError ("a source could not be written");
                    return;
                }
                auto asset = std::make_shared<Asset>();
                asset->file = source;
                asset->name = source.getFileNameWithoutExtension();
                asset->missing = true;
                asset->length = fileSamples;

                Clip clip;
                clip.id = fieldsOf (project).nextClipId++;
                clip.asset = asset;
                clip.start = (juce::int64) (f / tracks) * fileSamples;
                clip.length = fileSamples;
                session.tracks[(size_t) (session.tracks.size() - tracks + (size_t) (f % tracks))].clips.push_back (clip);
            }

            juce::String error;
            if (! project.files().save (sessionFile, error))
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
        }

        Project project (formats, rate);
        auto start = juce::Time::getMillisecondCounterHiRes();
        auto first = readSessionFile (project, sessionFile, rate, formats, 0, {});
        const auto firstSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        if (! first.ok || first.messages.isNotEmpty())
        {
            state.SkipWithError (("the session did not open: " + first.messages.substring (0, 300)).toRawUTF8());
            return;
        }
        first = {};

        start = juce::Time::getMillisecondCounterHiRes();
        const auto second = readSessionFile (project, sessionFile, rate, formats, 0, {});
        const auto secondSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        const auto cacheFiles = ProjectFiles::cacheFolderFor (sessionFile).getNumberOfChildFiles (juce::File::findFiles);
        if (! second.ok || cacheFiles != files)
        {
            state.SkipWithError ("not one cache file a source");
            return;
        }

        state.counters["files"] = files;
        state.counters["firstLoadSeconds"] = firstSeconds;
        state.counters["secondLoadSeconds"] = secondSeconds;
        state.counters["msPerFile"] = firstSeconds * 1000.0 / files;
    }
}
} // namespace

BENCHMARK (firstLoadOfManyFiles)->Arg (1000)->Arg (4000)->Arg (16000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
