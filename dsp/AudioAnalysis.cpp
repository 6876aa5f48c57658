#include "dsp/AudioAnalysis.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

std::vector<float> levelEnvelope (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                                  int window)
{
    std::vector<float> levels;
    if (length <= 0 || window <= 0)
        return levels;

    levels.reserve ((size_t) ((length + window - 1) / window));

    const auto available = (juce::int64) buffer.getNumSamples();
    const bool silent = buffer.hasBeenCleared();

    for (juce::int64 pos = 0; pos < length; pos += window)
    {
        const auto n = std::min ((juce::int64) window, length - pos);

        // Only the part of the window that lies inside the buffer holds samples.
        const auto from = std::max ((juce::int64) 0, start + pos);
        const auto to = std::min (available, start + pos + n);

        double loudest = 0.0;
        if (! silent && to > from)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const auto* data = buffer.getReadPointer (ch);
                double sum = 0.0;
                for (auto i = from; i < to; ++i)
                    sum += (double) data[i] * (double) data[i];
                loudest = std::max (loudest, std::sqrt (sum / (double) n));
            }
        }

        levels.push_back (loudest > 0.0 ? (float) std::max (-120.0, 20.0 * std::log10 (loudest)) : -120.0f);
    }

    return levels;
}

std::vector<std::pair<juce::int64, juce::int64>> findPhrases (const juce::AudioBuffer<float>& buffer,
                                                                juce::int64 start, juce::int64 length,
                                                                double sampleRate, float thresholdDb,
                                                                double minSilenceSeconds, double padSeconds)
{
    std::vector<std::pair<juce::int64, juce::int64>> phrases;
    if (length <= 0 || sampleRate <= 0.0)
        return phrases;

    const int window = std::max (32, (int) (sampleRate * 0.005));
    const auto levels = levelEnvelope (buffer, start, length, window);
    const auto pause = (juce::int64) std::max (1.0, std::ceil (sampleRate * std::max (0.0, minSilenceSeconds) / window));
    const auto pad = (juce::int64) std::llround (sampleRate * std::max (0.0, padSeconds));

    std::vector<std::pair<juce::int64, juce::int64>> raw;
    juce::int64 first = -1, lastLoud = -1;

    for (juce::int64 i = 0; i < (juce::int64) levels.size(); ++i)
    {
        if (levels[(size_t) i] > thresholdDb)
        {
            lastLoud = i;
            if (first < 0)
                first = i;
        }
        else if (first >= 0 && i - lastLoud >= pause)
        {
            raw.emplace_back (first * window, (lastLoud + 1) * window);
            first = -1;
        }
    }

    if (first >= 0)
        raw.emplace_back (first * window, std::min ((lastLoud + 1) * window, length));

    for (auto [begin, end] : raw)
    {
        begin = std::max ((juce::int64) 0, begin - pad);
        end = std::min (end + pad, length);

        if (! phrases.empty() && phrases.back().second >= begin)
            phrases.back().second = std::max (phrases.back().second, end);
        else
            phrases.emplace_back (begin, end);
    }

    return phrases;
}

} // namespace vesk
