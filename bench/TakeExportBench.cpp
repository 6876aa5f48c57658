// The active takes of 40 cues, one minute each (mono, 48 kHz), written as Broadcast-WAV
// files by the take export's job behind its progress window, as the ZEV menu's command
// runs it. A 5 ms timer on the message thread notes the longest gap between its calls
// meanwhile (goal: never over 50 ms). Reports the seconds per export and that gap in
// milliseconds, beside the longest gap of the same timer for as long again with nothing to
// do (what the machine's load alone makes). Needs a display for the window; the files go
// to a temporary folder, removed at the end.

#include "tests/support/GapWatch.h"
#include "ui/adr/TakeExportJob.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
using test::GapWatch;

constexpr int takeCount = 40;
constexpr double rate = 48000.0;

std::vector<TakeToExport> fortyMinutes()
{
    auto asset = std::make_shared<Asset>();
    asset->name = "voce";
    asset->buffer.setSize (1, (int) rate * 60);
    for (int i = 0; i < asset->buffer.getNumSamples(); ++i)
        asset->buffer.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

    std::vector<TakeToExport> takes;
    for (int n = 1; n <= takeCount; ++n)
    {
        TakeToExport take;
        take.cue.number = n;
        take.cue.character = "Anna";
        take.clip.asset = asset;
        take.clip.start = (juce::int64) n * asset->buffer.getNumSamples();
        take.clip.length = asset->buffer.getNumSamples();
        take.clip.takeNo = 1;
        take.sampleRate = rate;
        take.startOffset = (juce::int64) (3600 * rate);
        takes.push_back (take);
    }
    return takes;
}

void takeExportFortyMinutes (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display for the progress window");
        return;
    }

    const auto takes = fortyMinutes();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory-bench-takes", "", false);
    double seconds = 0.0, longestGap = 0.0, longestIdleGap = 0.0;
    int runs = 0, written = 0;

    for (auto _ : state)
    {
        folder.deleteRecursively();
        bool done = false;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        {
            GapWatch watch;
            const auto job = makeTakeExportJob (takes, folder, [&] (int count, const juce::StringArray&, bool) {
                written = count;
                done = true;
            });
            job->launch();
            while (! done)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longestGap = std::max (longestGap, watch.longest);
        }
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        seconds += took / 1000.0;
        ++runs;

        GapWatch idle;
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) took);
        longestIdleGap = std::max (longestIdleGap, idle.longest);
    }
    folder.deleteRecursively();

    if (written != takeCount)
        state.SkipWithError ("not every take was written");
    state.counters["seconds_per_export"] = seconds / std::max (1, runs);
    state.counters["longest_message_gap_ms"] = longestGap;
    state.counters["longest_idle_gap_ms"] = longestIdleGap;
}
} // namespace

BENCHMARK (takeExportFortyMinutes)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
