#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vesk::test
{

/** A minimal plug-in instance for insert tests: multiplies every sample by a gain,
    reports a chosen latency (and, with delayByLatency, really delays its output by it,
    as a latent plug-in does), counts its blocks, notes how the host prepares, resets
    and switches it, counts calls that overlap another call on a second thread, and can
    call back when destroyed. */
class GainTestProcessor : public juce::AudioPluginInstance
{
public:
    using Buses = BusesProperties;

    explicit GainTestProcessor (float gainIn, int latency = 0)
        : GainTestProcessor (gainIn, latency, BusesProperties()
                                                  .withInput ("In", juce::AudioChannelSet::stereo())
                                                  .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    /** With buses of the test's choice; layouts other than the initial one are refused
        when fixedLayout is set (a mono-only effect, say). */
    GainTestProcessor (float gainIn, int latency, const BusesProperties& buses, bool fixedLayoutIn = false)
        : AudioPluginInstance (buses),
          fixedLayout (fixedLayoutIn),
          gain (gainIn)
    {
        initialLayout = getBusesLayout();
        setLatencySamples (latency);
        ringL.assign ((size_t) juce::jmax (1, latency), 0.0f);
        ringR.assign ((size_t) juce::jmax (1, latency), 0.0f);
    }

    ~GainTestProcessor() override
    {
        if (onDestroy)
            onDestroy();
    }

    std::function<void()> onDestroy;
    std::atomic<int> blocks { 0 };

    /** Set before processing: delay the output by the reported latency. */
    bool delayByLatency = false;

    /** Set before processing: stay this long inside each block, so that two threads
        calling at once would overlap. */
    int busyMicroseconds = 0;

    /** Set before processing: note every thread that calls processBlock (allocates). */
    bool noteThreads = false;

    std::set<std::thread::id> threadsSeen() const
    {
        const std::lock_guard<std::mutex> lock (seenLock);
        return seen;
    }

    std::atomic<int> overlaps { 0 };          // calls that began while another was running
    std::atomic<int> nonRealtimeBlocks { 0 }; // blocks processed in non-real-time mode
    std::atomic<int> resets { 0 };
    std::atomic<int> prepares { 0 };
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "GainTest";
        d.pluginFormatName = "Test";
        d.numInputChannels = d.numOutputChannels = 2;
    }

    const juce::String getName() const override { return "GainTest"; }
    void prepareToPlay (double rate, int blockSize) override
    {
        preparedRate = rate;
        preparedBlockSize = blockSize;
        ++prepares;
    }

    void reset() override
    {
        ++resets;
        std::fill (ringL.begin(), ringL.end(), 0.0f);
        std::fill (ringR.begin(), ringR.end(), 0.0f);
    }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (inside.fetch_add (1) != 0)
            ++overlaps;

        ++blocks;
        if (noteThreads)
        {
            const std::lock_guard<std::mutex> lock (seenLock);
            seen.insert (std::this_thread::get_id());
        }
        if (isNonRealtime())
            ++nonRealtimeBlocks;

        buffer.applyGain (gain);

        if (delayByLatency && getLatencySamples() > 0 && buffer.getNumChannels() >= 2)
        {
            const auto n = ringL.size();
            float* l = buffer.getWritePointer (0);
            float* r = buffer.getWritePointer (1);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                std::swap (l[i], ringL[ringPos]);
                std::swap (r[i], ringR[ringPos]);
                ringPos = (ringPos + 1) % n;
            }
        }

        if (busyMicroseconds > 0)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (busyMicroseconds);
            while (std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }

        inside.fetch_sub (1);
    }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return ! fixedLayout || layout == initialLayout;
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
    bool fixedLayout = false;
    BusesLayout initialLayout;
    float gain;
    std::atomic<int> inside { 0 };
    std::vector<float> ringL, ringR;
    size_t ringPos = 0;
    mutable std::mutex seenLock;
    std::set<std::thread::id> seen;
};

} // namespace vesk::test
