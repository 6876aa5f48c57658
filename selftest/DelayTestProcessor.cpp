#include "selftest/DelayTestProcessor.h"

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
        int pos = position;
        for (int n = 0; n < numSamples; ++n)
        {
            std::swap (data[n], line[(size_t) pos]);
            if (++pos == latency)
                pos = 0;
        }
        end = pos;
    }
    position = end;
}
