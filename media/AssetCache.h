#pragma once

#include "media/Asset.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk
{

/** The per-user folder of cache files, for sessions without a folder of their own:
    "VelmoraQuillory/Audio" in $XDG_CACHE_HOME, else in ~/.cache. Creates nothing. */
juce::File userAssetCacheFolder();

/** Which cache file holds a source decoded at a rate, and what that file must declare to
    be taken: the source as it is now (size and modification time) and the rate.

    The file is named after the source's file name, the rate and a hash of the source's
    path; the path counts from the folder that holds the cache folder when the source lies
    inside it (a session folder that moves keeps its cache), else it is the full path. */
struct AssetCacheKey
{
    juce::File cacheFile;
    juce::String source;
    juce::int64 sourceSize = -1;
    juce::int64 sourceModified = 0;   // nanoseconds since 1970
    double rate = 0.0;

    bool isValid() const noexcept { return cacheFile != juce::File(); }
};

/** The key of source at rate with its cache file in folder; invalid when the source
    cannot be examined or its path is too long to be stored. Any thread. */
AssetCacheKey assetCacheKey (const juce::File& source, double rate, const juce::File& folder);

/** A cache file mapped read-only into memory: the samples of an asset at the session rate
    as 32-bit floats, one channel after the other, then its overview. The operating system
    pages it in and out. A cache file is never changed once in place (a rebuild replaces
    it whole), so what is mapped stays as it was.

    Samples and overview are read on any thread, the audio thread included; touch and
    releaseOutside block on the disk and run on any other thread. */
class AssetCacheFile
{
public:
    ~AssetCacheFile();

    int getNumChannels() const noexcept { return numChannels; }
    juce::int64 getNumSamples() const noexcept { return numSamples; }
    const juce::File& getFile() const noexcept { return file; }
    const float* getChannel (int channel) const noexcept;

    /** Brings the pages that hold samples [from, from + num) of every channel into this
        process, so that reading them later finds them in memory. (The system may map a
        page's neighbours with it, as far as the piece of its file cache that holds it.) */
    void touch (juce::int64 from, juce::int64 num) const noexcept;

    /** Lets go of the pages of every channel that hold no sample of the ranges kept
        (sorted by start, not overlapping). They stay in the system's file cache while it
        has room; a later read brings them back. The overview is kept. */
    void releaseOutside (const std::vector<juce::Range<juce::int64>>& kept) const noexcept;

private:
    friend class AssetCacheWriter;
    friend std::shared_ptr<Asset> openAssetCache (const AssetCacheKey&, juce::String&);

    AssetCacheFile (const juce::File& file, void* base, size_t bytes, int numChannels, juce::int64 numSamples);

    /** An asset reading this file's samples and overview (no file or name set). */
    static std::shared_ptr<Asset> makeAsset (std::shared_ptr<AssetCacheFile> mapped);

    juce::File file;
    void* base;
    size_t bytes;
    int numChannels;
    juce::int64 numSamples;

    JUCE_DECLARE_NON_COPYABLE (AssetCacheFile)
};

/** Opens the cache file of key as an asset whose file and name are still to be set. Null
    with `problem` empty when there is no such file; null with `problem` set when the file
    is there but is not to be used: "troncata" (shorter or longer than it declares),
    "danneggiata" (its header or samples fail their checksums, or declare nonsense),
    "superata" (made from another version of the source, at another rate or by another
    version of this program). Not the audio thread. */
std::shared_ptr<Asset> openAssetCache (const AssetCacheKey& key, juce::String& problem);

/** Writes the cache file of key as samples come: into a new temporary file beside it,
    whose whole size is claimed on disk first, so that a full disk shows at once. The
    caller fills a piece of memory (room) and hands it over (commit); a thread of the
    writer puts it on disk and into the overview while the caller fills the other piece.
    finish() adds the overview and the header and puts the file in place in one rename; a
    writer destroyed unfinished deletes what it wrote. Leftovers of writers that never
    finished (a crash) are removed from the folder once a day old, and from the per-user
    folder cache files unused for 30 days, when the run's first writer of that folder
    starts. One thread calls it; not the audio thread. */
class AssetCacheWriter
{
public:
    static constexpr int pieceSamples = 1 << 20;

    AssetCacheWriter (const AssetCacheKey& key, int numChannels, juce::int64 numSamples);
    ~AssetCacheWriter();

    /** False when the file could not be made or claimed; nothing else then works. */
    bool isOpen() const noexcept { return fd >= 0; }

    /** Where the next pieceSamples samples (at most) of each channel go: waits while the
        writer's thread still writes the piece handed over before the last. */
    float* const* room();

    /** Hands the first num samples of the room over; false once the disk refused any. */
    bool commit (int num);

    /** Once every sample was committed: completes the file, puts it in place and returns
        an asset that reads it (file and name still to be set). Null on any failure, and
        the temporary file is gone. */
    std::shared_ptr<Asset> finish();

private:
    struct Piece
    {
        juce::AudioBuffer<float> samples;
        int num = 0;
        bool full = false;
    };

    void writeLoop();
    void stopThread();

    AssetCacheKey key;
    juce::File temporary;
    int fd = -1;
    int numChannels;
    juce::int64 numSamples, committed = 0, written = 0;
    std::atomic<bool> failed { false };
    std::unique_ptr<OverviewBuilder> overview;

    Piece pieces[2];
    int next = 0;               // the piece room() hands out; the caller's
    std::mutex lock;            // guards the pieces' `full` and `stopping`
    std::condition_variable changed;
    bool stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (AssetCacheWriter)
};

} // namespace vesk
