// Offline speed of the loudness meter: 600 s of stereo 48 kHz audio fed in blocks of
// 4800 frames (the true peak is always measured). Reported as times real time, and as
// "vs_libebur128": our time over libebur128's measuring the same (integrated loudness,
// range, sample and true peak) on the same blocks, pair by pair in the same run.

#include "dsp/LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <chrono>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockFrames = 4800;
constexpr int seconds = 600;

// Ten seconds of programme-like material (a swelling tone over noise), cycled.
struct Programme
{
    Programme()
    {
        juce::Random random (42);
        const auto n = (size_t) (10 * rate);
        left.resize (n);
        right.resize (n);
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            const double tone = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                                * (0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t));
            left[i] = (float) (tone + 0.05 * (random.nextDouble() - 0.5));
            right[i] = (float) (0.7 * tone + 0.05 * (random.nextDouble() - 0.5));
        }
        interleaved.resize (2 * n);
        for (size_t i = 0; i < n; ++i)
        {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
    }

    std::vector<float> left, right, interleaved;
};

void loudnessMeter600s (benchmark::State& state)
{
    static const Programme programme;
    Loudness::Meter meter;
    meter.prepare (rate);
    const auto blocks = seconds * (int) rate / blockFrames;
    const auto cycle = programme.left.size() / blockFrames;

    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        meter.requestReset();
        for (int b = 0; b < blocks; ++b)
        {
            const auto offset = (size_t) (b % (int) cycle) * blockFrames;
            meter.process (programme.left.data() + offset, programme.right.data() + offset, blockFrames);
        }
        benchmark::DoNotOptimize (meter.integrated.load());
        const auto mine = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        auto* reference = ebur128_init (2, (unsigned long) rate,
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
        for (int b = 0; b < blocks; ++b)
        {
            const auto offset = (size_t) (b % (int) cycle) * blockFrames;
            ebur128_add_frames_float (reference, programme.interleaved.data() + 2 * offset, blockFrames);
        }
        double integrated = 0.0, peak = 0.0;
        ebur128_loudness_global (reference, &integrated);
        ebur128_true_peak (reference, 0, &peak);
        benchmark::DoNotOptimize (integrated + peak);
        ebur128_destroy (&reference);
        theirs += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        state.SetIterationTime (mine);
        ours += mine;
    }
    state.counters["x_real_time"] = (double) seconds * (double) state.iterations() / std::max (ours, 1.0e-9);
    state.counters["vs_libebur128"] = ours / std::max (theirs, 1.0e-9);
}
} // namespace

BENCHMARK (loudnessMeter600s)->Unit (benchmark::kMillisecond)->Iterations (5)->UseManualTime();
