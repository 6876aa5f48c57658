// Offline speed of the loudness meter: 600 s of stereo 48 kHz audio fed in blocks of
// 4800 frames (the true peak is always measured). Reported as times real time.

#include "dsp/LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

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
    }

    std::vector<float> left, right;
};

void loudnessMeter600s (benchmark::State& state)
{
    static const Programme programme;
    Loudness::Meter meter;
    meter.prepare (rate);
    const auto blocks = seconds * (int) rate / blockFrames;
    const auto cycle = programme.left.size() / blockFrames;

    for (auto _ : state)
    {
        meter.requestReset();
        for (int b = 0; b < blocks; ++b)
        {
            const auto offset = (size_t) (b % (int) cycle) * blockFrames;
            meter.process (programme.left.data() + offset, programme.right.data() + offset, blockFrames);
        }
        benchmark::DoNotOptimize (meter.integrated.load());
    }
    state.counters["x_real_time"] = benchmark::Counter ((double) seconds * (double) state.iterations(),
                                                        benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (loudnessMeter600s)->Unit (benchmark::kMillisecond)->UseRealTime();
