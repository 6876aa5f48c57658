// Cost of one 2048-sample stereo block at 48 kHz for each built-in effect, with settings
// that keep it at work (every dynamics kind reducing, the multiband in all three bands).
// The goal is 1 % of the block's 42.7 ms, 0.43 ms, on one core.

#include "fx/BuiltinFx.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace vesk;

namespace
{
constexpr int block = 2048;
constexpr double rate = 48000.0;
using Kind = BuiltinFx::Kind;

// Ten seconds of speech-like material: noise under a syllable-rate swell with a 5 kHz
// whistle for the de-esser, loud enough for every threshold below.
juce::AudioBuffer<float> material()
{
    juce::AudioBuffer<float> b (2, 480000);
    juce::Random random (42);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float swell = 0.1f + 0.5f * (float) (0.5 + 0.5 * std::sin (2.0 * 3.14159265 * 4.0 * t));
        const float whistle = 0.2f * (float) std::sin (2.0 * 3.14159265 * 5000.0 * t);
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * swell + whistle);
    }
    return b;
}

std::vector<std::pair<const char*, float>> busy (Kind kind)
{
    switch (kind)
    {
        case Kind::filter:    return { { "hp", 300.0f }, { "lp", 4000.0f } };
        case Kind::deesser:   return { { "freq", 5000.0f }, { "thr", -40.0f }, { "max", 18.0f } };
        case Kind::gate:      return { { "thr", -12.0f }, { "range", 60.0f }, { "att", 0.5f }, { "rel", 20.0f } };
        case Kind::multiband: return { { "lowThr", -50.0f }, { "midThr", -50.0f }, { "highThr", -50.0f },
                                       { "lowRatio", 8.0f }, { "midRatio", 8.0f }, { "highRatio", 8.0f } };
        case Kind::reverb:    return { { "mix", 60.0f }, { "size", 0.8f } };
        case Kind::delay:     return { { "time", 300.0f }, { "fb", 70.0f }, { "pingpong", 1.0f } };
        case Kind::saturator: return { { "drive", 20.0f }, { "tone", 5000.0f }, { "mix", 80.0f } };
        case Kind::chorus:    return { { "rate", 2.0f }, { "depth", 8.0f }, { "mix", 100.0f } };
    }
    return {};
}

void builtinBlock (benchmark::State& state)
{
    const auto kind = (Kind) state.range (0);
    static const auto source = material();

    BuiltinFx fx (kind);
    fx.setRateAndBufferSizeDetails (rate, block);
    fx.prepareToPlay (rate, block);
    for (auto& [id, v] : busy (kind))
        if (auto* p = fx.findParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (v));

    juce::AudioBuffer<float> work (2, block);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (pos + block > source.getNumSamples())
            pos = 0;
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, source, ch, pos, block);
        pos += block;
        state.ResumeTiming();

        fx.processBlock (work, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    state.SetLabel (BuiltinFx::kindName (kind).toStdString());
}

} // namespace

BENCHMARK (builtinBlock)->DenseRange (0, BuiltinFx::numKinds - 1)->Unit (benchmark::kMicrosecond);
