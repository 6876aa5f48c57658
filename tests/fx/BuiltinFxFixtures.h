#pragma once

#include "fx/BuiltinFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::test
{

using FxSettings = std::vector<std::pair<const char*, float>>;

/** Sets a built-in effect's parameter to a plain value, as a host does. */
inline void setPlain (BuiltinFx& fx, const char* id, float plain)
{
    auto* p = fx.findParameter (id);
    ASSERT_NE (p, nullptr) << "no parameter " << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

/** A new effect of the kind, prepared at rate (unless prepare is false), then set. */
inline std::unique_ptr<BuiltinFx> makeFx (BuiltinFx::Kind kind, const FxSettings& settings, double rate = 48000.0,
                                          bool prepare = true)
{
    auto fx = std::make_unique<BuiltinFx> (kind);
    if (prepare)
    {
        fx->setRateAndBufferSizeDetails (rate, 2048);
        fx->prepareToPlay (rate, 2048);
    }
    for (auto& [id, v] : settings)
        setPlain (*fx, id, v);
    return fx;
}

/** Settings that keep each kind at work on noise of level 0.5: filters in the band,
    dynamics reducing (all three bands of the multiband), a wet reverb, a ping-pong delay,
    a saturation with its tone filter, a deep chorus. */
inline FxSettings busySettings (BuiltinFx::Kind kind)
{
    using Kind = BuiltinFx::Kind;
    switch (kind)
    {
        case Kind::filter:    return { { "hp", 300.0f }, { "lp", 4000.0f } };
        case Kind::deesser:   return { { "freq", 5000.0f }, { "thr", -50.0f }, { "max", 18.0f } };
        case Kind::gate:      return { { "thr", -3.0f }, { "range", 60.0f }, { "att", 0.5f }, { "rel", 20.0f } };
        case Kind::multiband: return { { "lowThr", -50.0f }, { "midThr", -50.0f }, { "highThr", -50.0f } };
        case Kind::reverb:    return { { "mix", 60.0f }, { "size", 0.8f } };
        case Kind::delay:     return { { "time", 300.0f }, { "fb", 70.0f }, { "pingpong", 1.0f } };
        case Kind::saturator: return { { "drive", 20.0f }, { "tone", 5000.0f }, { "mix", 80.0f } };
        case Kind::chorus:    return { { "rate", 2.0f }, { "depth", 8.0f }, { "mix", 100.0f } };
    }
    return {};
}

/** Runs the buffer through the effect in blocks of blockSize samples (the last shorter). */
inline void processInBlocks (BuiltinFx& fx, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        fx.processBlock (view, midi);
    }
}

/** Stereo noise, uniform in -level..level, the same for a given seed. */
inline juce::AudioBuffer<float> noise (int channels, int length, float level = 0.5f, juce::int64 seed = 7)
{
    juce::AudioBuffer<float> b (channels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
    return b;
}

/** True when both buffers hold exactly the same bits on every channel, from sample
    start on. */
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    const auto bytes = sizeof (float) * (size_t) std::max (0, a.getNumSamples() - start);
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch) + start, b.getReadPointer (ch) + start, bytes) != 0)
            return false;
    return true;
}

} // namespace vesk::test
