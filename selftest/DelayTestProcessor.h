#pragma once

#include "model/InsertChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include <vector>

/** A stereo processor that delays its input by exactly `latency` samples and reports that
    latency to the host, so that self-test steps can see whether delay compensation lines
    tracks up again. Works on the first two channels of a block. */
class DelayTestProcessor : public juce::AudioProcessor
{
public:
    explicit DelayTestProcessor (int latencySamples);

    const juce::String getName() const override { return "DelayTest"; }
    void prepareToPlay (double, int) override { reset(); }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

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
    int latency;
    int position = 0;
    std::vector<float> lineLeft, lineRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayTestProcessor)
};

/** Makes the DelayTestProcessors of an offline render for the slots that delayTestSlot
    made: the description's identifier holds the latency. Any thread. */
class DelayTestMaker : public vesk::InsertMaker
{
public:
    std::unique_ptr<juce::AudioProcessor> make (const juce::PluginDescription& description, const juce::String& state,
                                                double rate, int blockSize, bool nonRealtime,
                                                juce::String& error) const override;
    bool needsMessageThread (const juce::PluginDescription&) const override { return false; }

    static const DelayTestMaker& shared();
};

/** An active insert slot named "DelayTest" running a DelayTestProcessor of the given
    latency, prepared for rate and blockSize; offline renders make theirs through
    DelayTestMaker. Message thread. */
std::shared_ptr<vesk::InsertSlot> delayTestSlot (int latency, double rate, int blockSize);
