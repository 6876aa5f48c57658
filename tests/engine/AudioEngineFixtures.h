#pragma once

#include "engine/AudioEngine.h"
#include "support/RenderFixtures.h"
#include "support/SyntheticDevice.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vesk::test
{


/** A mono asset holding a sine of the given level and period (in samples). */
inline std::shared_ptr<Asset> sineAsset (juce::int64 length, float level, double period)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "sine";
    asset->buffer.setSize (1, (int) length);
    for (int i = 0; i < (int) length; ++i)
        asset->buffer.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / period));
    return asset;
}

/** Drives an engine's callback with blocks of a chosen size, feeding optional input
    channels and collecting the first two outputs. */
struct CallbackDriver
{
    AudioEngine& engine;
    int outputs = 2;
    int inputs = 0;
    std::vector<std::vector<float>> inputData;   // per input channel, indexed by absolute sample
    juce::int64 fed = 0;                           // samples driven so far

    /** Drives total samples in blocks of block; returns the outputs (at most 2 channels). */
    juce::AudioBuffer<float> run (int total, int block)
    {
        juce::AudioBuffer<float> collected (juce::jmax (1, juce::jmin (2, outputs)), total);
        juce::AudioBuffer<float> out (juce::jmax (1, outputs), block);
        std::vector<const float*> in ((size_t) juce::jmax (1, inputs), nullptr);
        for (int done = 0; done < total; done += block)
        {
            const int n = juce::jmin (block, total - done);
            for (int ch = 0; ch < inputs; ++ch)
                in[(size_t) ch] = inputData[(size_t) ch].data() + fed;
            engine.audioDeviceIOCallbackWithContext (inputs > 0 ? in.data() : nullptr, inputs,
                                                     out.getArrayOfWritePointers(), outputs, n, {});
            for (int ch = 0; ch < collected.getNumChannels(); ++ch)
                collected.copyFrom (ch, done, out, ch, 0, n);
            fed += n;
        }
        return collected;
    }
};

} // namespace vesk::test
