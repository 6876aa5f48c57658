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
    juce::Array<int> getAvailableBufferSizes() override { return bufferSizes.isEmpty() ? juce::Array<int> { block } : bufferSizes; }
    int getXRunCount() const noexcept override { return xruns; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback* started) override { callback = started; }
    void stop() override { callback = nullptr; }
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mask (outs); }
    juce::BigInteger getActiveInputChannels() const override { return mask (ins); }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** What the device reports: its xrun count and the buffer sizes it offers (its own
        size alone while empty). */
    int xruns = 0;
    juce::Array<int> bufferSizes;
    /** What start() was given (the device manager's callback), until stop(). */
    juce::AudioIODeviceCallback* callback = nullptr;

    void setBufferSize (int samples) { block = samples; }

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

/** A device type "synthetic" (the type name its devices give) that lists one SyntheticDevice
    "synthetic" for input and output, so that
    a device manager can open it like a real one. */
class SyntheticDeviceType : public juce::AudioIODeviceType
{
public:
    SyntheticDeviceType (double rateIn, int blockIn, int insIn, int outsIn)
        : AudioIODeviceType ("synthetic"), rate (rateIn), block (blockIn), ins (insIn), outs (outsIn) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "synthetic" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        return new SyntheticDevice (rate, block, ins, outs);
    }

private:
    double rate;
    int block, ins, outs;
};

} // namespace vesk::test
