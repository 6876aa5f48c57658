// Per-sample cost of the strip DSP at 48 kHz in 512-sample stereo blocks: EQ with four
// active bands, compressor, look-ahead limiter (its window minimum kept in a monotonic
// queue; LimiterTest checks it against a plain scan).

#include "dsp/Compressor.h"
#include "dsp/Limiter.h"
#include "model/StripFields.h"
#include "model/TrackLive.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
constexpr int block = 512;
constexpr double rate = 48000.0;

// Ten seconds of stereo material that keeps the dynamics busy: noise under a slow swell,
// with short bursts far above a -1 dB ceiling.
juce::AudioBuffer<float> material()
{
    juce::AudioBuffer<float> b (2, 480000);
    juce::Random random (42);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float swell = 0.2f + 0.6f * (float) (0.5 + 0.5 * std::sin (i * 2.0 * 3.14159265 / 24000.0));
        const float burst = (i % 9600) < 300 ? 2.5f : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * swell * burst);
    }
    return b;
}

const juce::AudioBuffer<float>& source()
{
    static const auto b = material();
    return b;
}

void perSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
    state.counters["perSample"] = benchmark::Counter ((double) block,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

// Copies the next block of the material into work, wrapping around.
struct Feed
{
    juce::AudioBuffer<float> work { 2, block };
    int pos = 0;

    void next()
    {
        const auto& src = source();
        if (pos + block > src.getNumSamples())
            pos = 0;
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, src, ch, pos, block);
        pos += block;
    }
};

void stripEq (benchmark::State& state)
{
    TrackLive live;
    applyRolePreset (live, 1); // high-pass, two peaks and a shelf: all four bands active
    TrackEq::State eq;
    Feed feed;

    for (auto _ : state)
    {
        feed.next();
        live.eq.process (eq, feed.work.getWritePointer (0), feed.work.getWritePointer (1), block, rate);
        benchmark::DoNotOptimize (feed.work.getReadPointer (0));
    }
    perSample (state);
}

void stripCompressor (benchmark::State& state)
{
    TrackLive live;
    applyRolePreset (live, 1);
    float envelope = 0.0f;
    Feed feed;

    for (auto _ : state)
    {
        feed.next();
        processCompressor (live.comp, feed.work.getWritePointer (0), feed.work.getWritePointer (1), block, rate,
                           envelope, live.meters.compGainReduction);
        benchmark::DoNotOptimize (feed.work.getReadPointer (0));
    }
    perSample (state);
}

constexpr float ceilingMinus1dB = 0.89125094f;

void stripLimiter (benchmark::State& state)
{
    Limiter limiter;
    limiter.prepare (rate);
    Feed feed;

    for (auto _ : state)
    {
        feed.next();
        benchmark::DoNotOptimize (limiter.process (feed.work, 0, block, ceilingMinus1dB));
    }
    perSample (state);
}

} // namespace

BENCHMARK (stripEq);
BENCHMARK (stripCompressor);
BENCHMARK (stripLimiter);
