/*
 * Delays audio by swapping samples with a circular line per channel, and builds insert slots
 * around that processor. delayTestSlot prepares one instance and writes the latency into the
 * slot's description, from which DelayTestMaker::make builds further instances.
 */
#include "selftest/DelayTestProcessor.h"

// latency is declared before the lines and so is initialised first, as their sizes need. The
// minimum of 1 keeps them from being empty, which processBlock's indexing requires.
DelayTestProcessor::DelayTestProcessor (int latencySamples)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      latency (juce::jmax (1, latencySamples)),
      lineLeft ((size_t) latency, 0.0f),
      lineRight ((size_t) latency, 0.0f)
{
    setLatencySamples (latency);
}

void DelayTestProcessor::reset()
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    position = 0;
}

void DelayTestProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.setNotClear();
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // Each sample trades places with the one stored latency samples ago.
    int end = position;
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        auto& line = ch == 0 ? lineLeft : lineRight;
        auto* data = buffer.getWritePointer (ch);
        // Both channels start at the same position; the member moves on only after the loop, or
        // the right channel would start where the left one ended.
        int pos = position;
        for (int n = 0; n < numSamples; ++n)
        {
            // With a latency of 3, cleared lines turn 1 2 3 4 5 into 0 0 0 1 2. Wrapping lets a
            // block be longer than the line.
            std::swap (data[n], line[(size_t) pos]);
            if (++pos == latency)
                pos = 0;
        }
        end = pos;
    }
    position = end;
}

//==============================================================================
std::unique_ptr<juce::AudioProcessor> DelayTestMaker::make (const juce::PluginDescription& description,
                                                            const juce::String&, double rate, int blockSize,
                                                            bool nonRealtime, juce::String& error) const
{
    const auto latency = description.fileOrIdentifier.getIntValue();
    // getIntValue gives 0 for text without a number, so such an identifier ends here too.
    if (latency < 1)
    {
        error = "DelayTest: no latency";
        return nullptr;
    }

    auto processor = std::make_unique<DelayTestProcessor> (latency);
    processor->setNonRealtime (nonRealtime);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

const DelayTestMaker& DelayTestMaker::shared()
{
    static const DelayTestMaker maker;
    return maker;
}

std::shared_ptr<vesk::InsertSlot> delayTestSlot (int latency, double rate, int blockSize)
{
    auto slot = std::make_shared<vesk::InsertSlot>();
    slot->description.name = "DelayTest";
    slot->description.fileOrIdentifier = juce::String (latency);
    slot->name = "DelayTest";
    slot->maker = &DelayTestMaker::shared();

    auto processor = std::make_unique<DelayTestProcessor> (latency);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    slot->processor = std::move (processor);
    // Set last, once the slot holds a prepared processor.
    slot->ready.store (true);
    return slot;
}
