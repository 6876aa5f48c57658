#pragma once

#include "engine/AudioEngine.h"

#include <vector>

namespace vesk::test
{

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
