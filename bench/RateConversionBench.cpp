// Rate conversion of a ten-minute stereo 48 kHz recording (24-bit WAV to 24-bit WAV) to
// 96 kHz and to 44.1 kHz, as a recording converted to the session rate goes, against sox
// at its very-high quality ("rate -v", no dither) on the same file in the same run.
// Counters: "x_realtime" (seconds of audio per second) and "vs_sox" (our time / sox's time,
// both measured pair by pair).

#include "BenchMaterial.h"
#include "media/ConvertRecordingRate.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace vesk;

namespace
{
constexpr double sourceRate = 48000.0;
constexpr int seconds = 600;

double secondsOf (const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void convertTenMinutes (benchmark::State& state, double targetRate)
{
    static const bench::VoiceFile recording (sourceRate, seconds, 24, 180.0);
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velmora_bench_converted", ".wav");
    // The converted file goes to the target, so the recording stays for the next round.
    const FileReplacer keepSource = [&target] (const juce::File& from, const juce::File&) { return from.moveFileTo (target); };

    double ours = 0.0, sox = 0.0;
    for (auto _ : state)
    {
        bool ok = false;
        const auto mine = secondsOf ([&] { return convertRecordingRate (recording.file, targetRate, 24, keepSource); }, ok);
        if (! ok)
        {
            state.SkipWithError ("the conversion failed");
            break;
        }

        juce::ChildProcess process;
        const auto theirs = secondsOf ([&]
        {
            return process.start (juce::StringArray { "sox", "-D", "-V1", recording.file.getFullPathName(), "-b", "24",
                                                      target.getFullPathName(), "rate", "-v",
                                                      juce::String ((int) targetRate) })
                && process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
        }, ok);
        if (! ok)
        {
            state.SkipWithError ("sox failed");
            break;
        }

        state.SetIterationTime (mine);
        ours += mine;
        sox += theirs;
    }
    target.deleteFile();

    const auto rounds = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["x_realtime"] = (double) seconds * rounds / std::max (ours, 1.0e-9);
    state.counters["vs_sox"] = ours / std::max (sox, 1.0e-9);
}
} // namespace

static void convertTenMinutes48kTo96k (benchmark::State& state) { convertTenMinutes (state, 96000.0); }
static void convertTenMinutes48kTo44k1 (benchmark::State& state) { convertTenMinutes (state, 44100.0); }

BENCHMARK (convertTenMinutes48kTo96k)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();
BENCHMARK (convertTenMinutes48kTo44k1)->Unit (benchmark::kMillisecond)->Iterations (3)->UseManualTime();
