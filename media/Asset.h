#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{

class AssetCacheFile;

/** One row of overview values: held in memory, or read in place from an asset's cache
    file (then the asset's `cache` keeps the file mapped). A copy holds its values in
    memory; a move keeps them where they are. */
class PeakRow
{
public:
    PeakRow() = default;
    PeakRow (PeakRow&&) noexcept = default;
    PeakRow& operator= (PeakRow&&) noexcept = default;
    PeakRow (const PeakRow& other) : owned (other.data(), other.data() + other.size()) {}
    PeakRow& operator= (const PeakRow& other)
    {
        if (this != &other)
            *this = PeakRow (other);
        return *this;
    }

    /** Refers to count values that live elsewhere, as long as their owner lives. */
    PeakRow (const float* values, size_t count) : mapped (values), mappedCount (count) {}

    /** Holds count copies of value in memory. */
    void assign (size_t count, float value)
    {
        owned.assign (count, value);
        mapped = nullptr;
        mappedCount = 0;
    }

    size_t size() const noexcept { return mapped != nullptr ? mappedCount : owned.size(); }
    bool empty() const noexcept { return size() == 0; }
    const float* data() const noexcept { return mapped != nullptr ? mapped : owned.data(); }
    float operator[] (size_t i) const noexcept { return data()[i]; }

    /** The values held in memory, to fill them (null for values that live elsewhere). */
    float* memory() noexcept { return mapped != nullptr ? nullptr : owned.data(); }

private:
    std::vector<float> owned;
    const float* mapped = nullptr;
    size_t mappedCount = 0;
};

/** Decoded audio that clips play, held at the session rate and shared by every
    copy of the session. Created once by the loader with std::make_shared and never
    edited in place: a clip that needs other audio points at another asset.

    The loader's assets keep their samples and overview in a cache file mapped read-only
    into memory (`cache`), so that the system pages audio in and out; `buffer` then refers
    to the mapped channels and reads like any other buffer (never write to it). An asset
    made in memory has no cache and owns its buffer. A copy of an asset holds its samples
    and overview in memory, whatever the original (only tests copy assets; the program
    shares them). */
struct Asset
{
    Asset() = default;
    Asset (Asset&&) noexcept = default;
    Asset& operator= (Asset&&) noexcept = default;
    Asset (const Asset& other);
    Asset& operator= (const Asset& other);

    /** One level of the peak overview: per bin of samplesPerBin samples, the smallest
        (never above 0) and largest (never below 0) sample of each channel. The right
        channel's rows are empty for a mono buffer. */
    struct OverviewLevel
    {
        int samplesPerBin = 64;
        PeakRow minL, maxL, minR, maxR;
    };

    juce::File file;
    juce::String name;
    juce::AudioBuffer<float> buffer;
    std::vector<OverviewLevel> overview;
    bool missing = false;
    juce::int64 length = 0;     // meaningful only when missing
    int channels = 2;           // meaningful only when missing

    /** The cache file that `buffer` and `overview` read from; null for audio in memory. */
    std::shared_ptr<const AssetCacheFile> cache;

    /** Rebuilds `overview` from `buffer`, in memory: level 0 has one bin per 64 samples
        (one empty bin for an empty buffer), each further level one bin per 8 bins of the
        level before, until a level has at most 64 bins. */
    void buildOverview();

    /** Samples the asset stands for: the stored length while missing, else the buffer's. */
    juce::int64 getLength() const noexcept
    {
        return missing ? length : (juce::int64) buffer.getNumSamples();
    }
};

/** Builds an overview as samples arrive, holding only the bins not yet handed on: each
    finished run of bins of one row goes to `emit` with the row's level, its row (0 minL,
    1 maxL, 2 minR, 3 maxR) and the index of its first bin. The result is the overview
    Asset::buildOverview makes of the same samples. One thread at a time. */
class OverviewBuilder
{
public:
    using Emit = std::function<void (int level, int row, juce::int64 firstBin, const float* values, int count)>;

    OverviewBuilder (int numChannels, juce::int64 numSamples, Emit emit);

    /** Samples per bin and bin count of each level of an overview of numSamples. */
    static std::vector<std::pair<int, juce::int64>> levelsFor (juce::int64 numSamples);

    /** The next num samples of each channel (at least numChannels pointers). */
    void add (const float* const* channels, int num);

    /** Closes the last bins of every level and hands everything left on. */
    void finish();

private:
    struct Level
    {
        juce::int64 bins = 0, done = 0;
        int fill = 0, width = 64;
        float lo[2] {}, hi[2] {};
        std::vector<float> pending[4];
    };

    void closeBin (size_t level);
    void flush (size_t level);

    int numChannels;
    std::vector<Level> levels;
    Emit emit;
};

} // namespace vesk
