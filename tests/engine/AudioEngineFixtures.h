#pragma once

#include "engine/AudioEngine.h"
#include "support/RenderFixtures.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vesk::test
{

/** A device that never runs: it only answers the engine's questions at start, so that a
    test can call audioDeviceAboutToStart and then drive the callback itself. */
class SyntheticDevice : public juce::AudioIODevice
{
public:
    SyntheticDevice (double rateIn, int blockIn, int insIn, int outsIn)
        : AudioIODevice ("synthetic", "synthetic"), rate (rateIn), block (blockIn), ins (insIn), outs (outsIn) {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mask (outs); }
    juce::BigInteger getActiveInputChannels() const override { return mask (ins); }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::BigInteger mask (int count)
    {
        juce::BigInteger b;
        b.setRange (0, count, true);
        return b;
    }
    double rate;
    int block, ins, outs;
};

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
