// Pitch-keeping stretch and warp of a 60 s stereo take at 48 kHz. The counter "xRealTime"
// is seconds of take processed per second of work.

#include "dsp/Warp.h"
#include "dsp/Wsola.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int takeLength = 60 * 48000;

// Speech-like material: a gliding harmonic tone under noise, in syllables of 150 ms.
const juce::AudioBuffer<float>& take()
{
    static const auto b = []
    {
        juce::AudioBuffer<float> t (2, takeLength);
        juce::Random random (5);
        double phase = 0.0;
        for (int i = 0; i < takeLength; ++i)
        {
            const auto f0 = 140.0 + 40.0 * std::sin (i * 2.0 * juce::MathConstants<double>::pi / 96000.0);
            phase += 2.0 * juce::MathConstants<double>::pi * f0 / rate;
            const float syllable = (i / 7200) % 3 == 2 ? 0.05f : 1.0f;
            const float voice = 0.3f * (float) (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase));
            t.setSample (0, i, syllable * (voice + 0.02f * (random.nextFloat() - 0.5f)));
            t.setSample (1, i, syllable * (0.8f * voice + 0.02f * (random.nextFloat() - 0.5f)));
        }
        return t;
    }();
    return b;
}

void realTime (benchmark::State& state)
{
    state.counters["xRealTime"] = benchmark::Counter ((double) takeLength / rate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void wsola (benchmark::State& state)
{
    const auto ratio = (double) state.range (0) / 100.0;
    const auto& source = take();   // made before the timing starts
    for (auto _ : state)
    {
        auto out = wsolaStretch (source, 0, takeLength, ratio, rate);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    realTime (state);
}

// Twenty anchors every 2.86 s, each moved by up to +-150 ms.
void warpRender (benchmark::State& state)
{
    std::vector<warp::Anchor> anchors;
    for (int k = 1; k <= 20; ++k)
    {
        const auto source = (juce::int64) k * takeLength / 21;
        anchors.push_back ({ source, source + (k % 2 == 0 ? 7200 : -4800) + 300 * k });
    }
    const auto map = warp::buildMap (anchors, takeLength, rate);
    const auto& source = take();
    if (map.size() != 20)
        state.SkipWithError ("the map lost anchors");

    for (auto _ : state)
    {
        auto out = warp::render (source, 0, takeLength, map, rate);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    realTime (state);
}
} // namespace

BENCHMARK (wsola)->Arg (80)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (warpRender)->Unit (benchmark::kMillisecond);
