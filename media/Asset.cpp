/*
 * Reduces audio to minimum and maximum peaks at several resolutions, in memory for an Asset or
 * piece by piece for whatever receives the builder's output. Samples enter through
 * OverviewBuilder::add, which fills bins of 64 at level 0; each closed bin is merged into the next
 * level, and eight of them close a bin there. Finished values wait in per-row lists until flush
 * hands them to emit. finish must come once, after the last add, because partly filled bins are
 * closed only there. Asset::buildOverview runs this over its whole buffer.
 */
#include "media/Asset.h"

#include <algorithm>
#include <array>

namespace vesk
{

namespace
{
// Level 0 reaches this count after 16384 * 64 = 1048576 samples, which bounds what a row holds
// back however long the audio is.
constexpr int flushBins = 16384;
} // namespace

// Two channels stay two and none stays none; a larger count is treated as one, so only the first
// channel is read.
OverviewBuilder::OverviewBuilder (int channelsIn, juce::int64 numSamples, Emit emitIn)
    : numChannels (channelsIn == 2 ? 2 : juce::jmin (channelsIn, 1)), emit (std::move (emitIn))
{
    for (auto [width, bins] : levelsFor (numSamples))
    {
        Level level;
        level.width = width;
        level.bins = bins;
        levels.push_back (std::move (level));
    }
}

// Both divisions round up, so a partial bin counts. 100000 samples give 1563 bins of 64, then 196
// of 512, then 25 of 4096, where the loop ends because 25 is below 65.
std::vector<std::pair<int, juce::int64>> OverviewBuilder::levelsFor (juce::int64 numSamples)
{
    std::vector<std::pair<int, juce::int64>> result;
    auto bins = juce::jmax ((juce::int64) 1, (numSamples + 63) / 64);
    int width = 64;
    result.push_back ({ width, bins });

    while (bins >= 65)
    {
        bins = (bins + 7) / 8;
        width *= 8;
        result.push_back ({ width, bins });
    }
    return result;
}

void OverviewBuilder::add (const float* const* channels, int num)
{
    auto& level0 = levels.front();
    int pos = 0;

    while (pos < num)
    {
        // Stopping at the bin's end keeps one min/max search from spanning two bins; a bin left
        // partly filled carries on in the next call.
        const auto take = juce::jmin (64 - level0.fill, num - pos);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch] + pos, take);
            level0.lo[ch] = juce::jmin (level0.lo[ch], range.getStart());
            level0.hi[ch] = juce::jmax (level0.hi[ch], range.getEnd());
        }

        level0.fill += take;
        pos += take;
        if (level0.fill == 64)
            closeBin (0);
    }
}

// Levels are closed from the finest up, because closing a partial bin raises the next level's
// fill, which the loop then finds above zero.
void OverviewBuilder::finish()
{
    // Level 0 of no samples at all still has its one empty bin.
    for (size_t l = 0; l < levels.size(); ++l)
        if (levels[l].fill > 0 || (l == 0 && levels[0].done == 0))
            closeBin (l);

    for (size_t l = 0; l < levels.size(); ++l)
        flush (l);
}

// Recurses upwards at most once per level. With no channels it still records zeros in the first
// two rows, so that flush, which counts by row 0, has something to count.
void OverviewBuilder::closeBin (size_t l)
{
    auto& level = levels[l];
    for (int ch = 0; ch < numChannels; ++ch)
    {
        level.pending[ch * 2].push_back (level.lo[ch]);
        level.pending[ch * 2 + 1].push_back (level.hi[ch]);
    }
    if (numChannels == 0)
    {
        level.pending[0].push_back (0.0f);
        level.pending[1].push_back (0.0f);
    }

    const bool hasNext = l + 1 < levels.size();
    if (hasNext)
    {
        auto& next = levels[l + 1];
        for (int ch = 0; ch < numChannels; ++ch)
        {
            next.lo[ch] = juce::jmin (next.lo[ch], level.lo[ch]);
            next.hi[ch] = juce::jmax (next.hi[ch], level.hi[ch]);
        }
        ++next.fill;
    }

    level.lo[0] = level.lo[1] = level.hi[0] = level.hi[1] = 0.0f;
    level.fill = 0;
    ++level.done;

    if ((int) level.pending[0].size() >= flushBins)
        flush (l);

    if (hasNext && levels[l + 1].fill == 8)
        closeBin (l + 1);
}

void OverviewBuilder::flush (size_t l)
{
    auto& level = levels[l];
    const auto count = (int) level.pending[0].size();
    if (count == 0)
        return;

    // closeBin has already counted the pending bins in done, so subtracting them gives the index
    // of the first: done 20000 with 3616 pending starts at 16384.
    const auto first = level.done - count;
    for (int row = 0; row < 4; ++row)
        if (! level.pending[row].empty())
        {
            emit ((int) l, row, first, level.pending[row].data(), count);
            level.pending[row].clear();
        }
}

// cache is left out on purpose: the copy's values are all in memory, so it needs no mapping.
Asset::Asset (const Asset& other)
    : file (other.file), name (other.name), overview (other.overview), missing (other.missing), length (other.length),
      channels (other.channels)
{
    // A buffer that refers to a cache file's pages would be copied as a second reference.
    buffer.makeCopyOf (other.buffer);
}

Asset& Asset::operator= (const Asset& other)
{
    if (this != &other)
        *this = Asset (other);
    return *this;
}

void Asset::buildOverview()
{
    overview.clear();

    const auto numSamples = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() == 2;

    for (auto [width, bins] : OverviewBuilder::levelsFor (numSamples))
    {
        OverviewLevel level;
        level.samplesPerBin = width;
        level.minL.assign ((size_t) bins, 0.0f);
        level.maxL.assign ((size_t) bins, 0.0f);
        if (stereo)
        {
            level.minR.assign ((size_t) bins, 0.0f);
            level.maxR.assign ((size_t) bins, 0.0f);
        }
        overview.push_back (std::move (level));
    }

    // The rows already have their full size, because the builder emits runs by position and the
    // callback copies straight into that memory.
    OverviewBuilder builder (buffer.getNumChannels(), numSamples,
                             [this] (int l, int row, juce::int64 first, const float* values, int count)
    {
        auto& level = overview[(size_t) l];
        auto* rows = std::array<PeakRow*, 4> { &level.minL, &level.maxL, &level.minR, &level.maxR }[(size_t) row];
        std::copy (values, values + count, rows->memory() + first);
    });

    builder.add (buffer.getArrayOfReadPointers(), numSamples);
    builder.finish();
}

} // namespace vesk
