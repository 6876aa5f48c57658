#include "media/Asset.h"

namespace vesk
{

namespace
{
void addLevel0Channel (const float* data, int numSamples, int bins, std::vector<float>& mins, std::vector<float>& maxs)
{
    mins.assign ((size_t) bins, 0.0f);
    maxs.assign ((size_t) bins, 0.0f);

    for (int b = 0; b < bins; ++b)
    {
        const auto from = b * 64;
        const auto num = juce::jmin (64, numSamples - from);
        if (num <= 0)
            break;

        const auto range = juce::FloatVectorOperations::findMinAndMax (data + from, num);
        mins[(size_t) b] = juce::jmin (0.0f, range.getStart());
        maxs[(size_t) b] = juce::jmax (0.0f, range.getEnd());
    }
}

void reduceByEight (const std::vector<float>& mins, const std::vector<float>& maxs, size_t bins,
                    std::vector<float>& outMins, std::vector<float>& outMaxs)
{
    outMins.assign (bins, 0.0f);
    outMaxs.assign (bins, 0.0f);

    for (size_t j = 0; j < bins; ++j)
    {
        const auto end = juce::jmin (mins.size(), j * 8 + 8);
        for (auto i = j * 8; i < end; ++i)
        {
            outMins[j] = juce::jmin (outMins[j], mins[i]);
            outMaxs[j] = juce::jmax (outMaxs[j], maxs[i]);
        }
    }
}
} // namespace

void Asset::buildOverview()
{
    overview.clear();

    const auto numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() == 2;

    OverviewLevel level0;
    level0.samplesPerBin = 64;
    const auto bins = juce::jmax (1, (numSamples + 63) / 64);

    if (buffer.getNumChannels() > 0)
        addLevel0Channel (buffer.getReadPointer (0), numSamples, bins, level0.minL, level0.maxL);
    else
        level0.minL.assign ((size_t) bins, 0.0f), level0.maxL.assign ((size_t) bins, 0.0f);

    if (stereo)
        addLevel0Channel (buffer.getReadPointer (1), numSamples, bins, level0.minR, level0.maxR);

    overview.push_back (std::move (level0));

    while (overview.back().minL.size() >= 65)
    {
        const auto& last = overview.back();
        OverviewLevel next;
        next.samplesPerBin = last.samplesPerBin * 8;
        const auto nextBins = (last.minL.size() + 7) / 8;

        reduceByEight (last.minL, last.maxL, nextBins, next.minL, next.maxL);
        if (stereo)
            reduceByEight (last.minR, last.maxR, nextBins, next.minR, next.maxR);

        overview.push_back (std::move (next));
    }
}

} // namespace vesk
