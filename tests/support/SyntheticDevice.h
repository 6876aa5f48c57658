#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Header only and free of GoogleTest, so that the benchmarks use it too.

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

} // namespace vesk::test
