#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vesk::test
{

/** A minimal plug-in instance for insert tests: multiplies every sample by a gain,
    reports a chosen latency, counts its blocks and can call back when destroyed. */
class GainTestProcessor : public juce::AudioPluginInstance
{
public:
    explicit GainTestProcessor (float gainIn, int latency = 0)
        : AudioPluginInstance (BusesProperties()
                                   .withInput ("In", juce::AudioChannelSet::stereo())
                                   .withOutput ("Out", juce::AudioChannelSet::stereo())),
          gain (gainIn)
    {
        setLatencySamples (latency);
    }

    ~GainTestProcessor() override
    {
        if (onDestroy)
            onDestroy();
    }

    std::function<void()> onDestroy;
    std::atomic<int> blocks { 0 };

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "GainTest";
        d.pluginFormatName = "Test";
        d.numInputChannels = d.numOutputChannels = 2;
    }

    const juce::String getName() const override { return "GainTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        buffer.applyGain (gain);
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    float gain;
};

} // namespace vesk::test
