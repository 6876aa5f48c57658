// The export's conversion pass on one minute of stereo at 48 kHz: at the session rate
// with the true-peak limiter (gain, limiting, 24-bit writing and metering), to 44.1 kHz
// 16-bit with dither, and to 96 kHz 24-bit with the limiter.
// The counter "x_realtime" is seconds of audio converted per second.

#include "BenchMaterial.h"
#include "export/ConvertToTarget.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchSeconds = 60;

void convertMinute (benchmark::State& state, double rate, int depth, bool limiter)
{
    static const bench::VoiceFile minute (benchRate, benchSeconds, 32, 220.0);
    const auto& rendered = minute.file;
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velmora_bench_out", ".wav");
    ExportOptions options;
    options.rate = rate;
    options.depth = depth;

    for (auto _ : state)
    {
        juce::String error;
        double reduction = 0.0;
        if (! convertToTarget (rendered, benchRate, options, 2.0, limiter, 0.89, target, 0.0, 1.0, {}, error,
                               &reduction))
            state.SkipWithError (error.toRawUTF8());
    }
    target.deleteFile();
    state.counters["x_realtime"] = benchmark::Counter ((double) benchSeconds * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
} // namespace

static void convertAtSessionRateWithLimiter (benchmark::State& state) { convertMinute (state, 0.0, 24, true); }
static void convertTo44k1DitheredSixteenBit (benchmark::State& state) { convertMinute (state, 44100.0, 16, false); }
static void convertTo96kWithLimiter (benchmark::State& state) { convertMinute (state, 96000.0, 24, true); }

BENCHMARK (convertAtSessionRateWithLimiter)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (convertTo44k1DitheredSixteenBit)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (convertTo96kWithLimiter)->Unit (benchmark::kMillisecond)->Iterations (2);
