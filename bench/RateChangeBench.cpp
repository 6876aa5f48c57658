// A device-rate change on a session of 20 one-minute mono 48 kHz 24-bit WAV files, one
// clip each on its own track: the session moves from 48 kHz to 44.1 kHz and back. The
// files are read again on a job thread; a 5 ms timer on the message thread notes the
// longest gap between its calls while that runs (goal: never over 50 ms). Reports the
// seconds per change and that gap in milliseconds, beside the longest gap of the same
// timer for as long again with nothing to do (what the machine's load alone makes). The
// cache files go to a folder of their own, removed at the end.

#include "tests/support/GapWatch.h"
#include "media/AssetLoader.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
using test::GapWatch;

constexpr int fileCount = 20;
constexpr double fileRate = 48000.0;

struct TwentyFiles
{
    TwentyFiles()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory-bench-rate", "", false);
        folder.createDirectory();

        juce::AudioBuffer<float> second (1, (int) fileRate);
        juce::WavAudioFormat wav;
        for (int f = 0; f < fileCount; ++f)
        {
            for (int i = 0; i < second.getNumSamples(); ++i)
                second.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (200.0 + 37.0 * f) * i / fileRate));

            const auto file = folder.getChildFile ("voce" + juce::String (f) + ".wav");
            auto* stream = new juce::FileOutputStream (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, fileRate, 1, 24, {}, 0));
            if (writer == nullptr)
            {
                delete stream;
                continue;
            }
            for (int s = 0; s < 60; ++s)
                writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
            files.add (file);
        }
    }

    ~TwentyFiles() { folder.deleteRecursively(); }

    juce::File folder;
    juce::Array<juce::File> files;
};

void rateChangeTwentyMinutes (benchmark::State& state)
{
    TwentyFiles source;
    if (source.files.size() != fileCount)
    {
        state.SkipWithError ("cannot write the files");
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Project project (formats, fileRate);
    project.newSession (false);

    bool imported = false;
    project.files().importFiles (source.files, -1, 0, [&] (juce::StringArray) { imported = true; });
    while (! imported || project.getPendingJobs() > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    if (project.session().tracks.size() != (size_t) fileCount)
    {
        state.SkipWithError ("the import failed");
        return;
    }

    double seconds = 0.0, longestGap = 0.0, longestIdleGap = 0.0;
    int changes = 0;
    for (auto _ : state)
    {
        const auto target = std::abs (project.getSampleRate() - 48000.0) < 0.5 ? 44100.0 : 48000.0;
        bool done = false;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            GapWatch watch;
            project.files().setSampleRate (target, [&] (juce::String) { done = true; });
            while (! done)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longestGap = std::max (longestGap, watch.longest);
        }
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        seconds += took / 1000.0;
        ++changes;

        // The same time with nothing to do: the gaps the machine's load alone makes.
        GapWatch idle;
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) took);
        longestIdleGap = std::max (longestIdleGap, idle.longest);
    }

    state.counters["seconds_per_change"] = seconds / std::max (1, changes);
    state.counters["longest_message_gap_ms"] = longestGap;
    state.counters["longest_idle_gap_ms"] = longestIdleGap;
}
} // namespace

BENCHMARK (rateChangeTwentyMinutes)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
