/*
 * Measures channel 0 of a buffer in two ways: by counting upward zero crossings, and by sliding an
 * RMS window until one is loud enough.
 */
#include "dsp/SignalMeasures.h"

#include <cmath>

namespace vesk
{

double zeroCrossingRate (const juce::AudioBuffer<float>& buffer, int from, int to, double sampleRate)
{
    if (buffer.getNumChannels() < 1 || to <= from)
        return 0.0;

    const auto* d = buffer.getReadPointer (0);
    const int first = juce::jmax (1, from + 1);
    const int last = juce::jmin (to, buffer.getNumSamples());
    int count = 0;
    for (int i = first; i < last; ++i)
        if (d[i - 1] <= 0.0f && d[i] > 0.0f)
            ++count;
    // Ten crossings in 480 samples at 48000 Hz give 1000.
    return count * sampleRate / (double) (to - from);
}

double findOnsetSeconds (const juce::AudioBuffer<float>& buffer, double startSeconds)
{
    constexpr double rate = 48000.0;
    constexpr int window = 240, hop = 48;
    constexpr double threshold = 0.05;

    if (buffer.getNumChannels() < 1 || buffer.hasBeenCleared())
        return -1.0;

    const auto* d = buffer.getReadPointer (0);
    const juce::int64 length = buffer.getNumSamples();
    // Offsets advance by 1 ms at the fixed rate, which is the resolution of the answer.
    for (auto off = (juce::int64) (juce::jmax (0.0, startSeconds) * rate); off + window < length; off += hop)
    {
        double sum = 0.0;
        for (int k = 0; k < window; ++k)
            sum += (double) d[off + k] * d[off + k];
        // The result is the window's start, so it can precede the first loud sample by almost 5
        // ms.
        if (std::sqrt (sum / window) > threshold)
            return (double) off / rate;
    }
    return -1.0;
}

} // namespace vesk
