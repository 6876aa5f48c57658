/*
 * Stores decoded audio with its overview in files that later loads map instead of decoding again.
 * assetCacheKey ties a source's path, size, modification time and rate to one file name;
 * openAssetCache checks such a file against the key and maps it. AssetCacheWriter makes one: its
 * caller alternates room and commit, a thread writes the two pieces in turn, and finish adds the
 * header and renames the temporary file into place. Both ways end in AssetCacheFile::makeAsset,
 * whose asset keeps the mapping alive. Reader and writer compute positions from the same Layout,
 * so the two cannot disagree about offsets.
 */
#include "media/AssetCache.h"

#include "base/ChildFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk
{

namespace
{
constexpr juce::int64 pageBytes = 4096;   // the layout's unit: header and channel starts
constexpr juce::int64 headerBytes = pageBytes;
// Leftovers wait a day, since a younger one may belong to a write still going on.
constexpr juce::int64 leftoverAgeMs = 24 * 3600 * 1000LL;
constexpr juce::int64 unusedAgeMs = 30 * 24 * 3600 * 1000LL;
const char* const extension = ".qcache";
// Appended after the extension, so that prune's single pattern finds finished files and leftovers
// alike, and this mark tells them apart.
const char* const temporaryMark = ".part";

// Raised whenever the bytes the loader makes of a source change (decoder, resampler, layout).
constexpr std::uint32_t formatVersion = 3;

constexpr char magic[8] = { 'Q', 'L', 'Y', 'C', 'A', 'C', 'H', 'E' };

// Written and read as raw bytes, so a change to any field's size or order changes the file format.
// source has no terminator of its own when full; sourceBytes gives its length. headerSum must stay
// last, because the sum covers what stands before it.
struct Header
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t channels;
    std::int64_t samples;
    double rate;
    std::int64_t sourceSize;
    std::int64_t sourceModified;
    std::int64_t totalBytes;
    std::uint64_t probeSum;
    std::uint32_t sourceBytes;
    char source[3968];
    std::uint64_t headerSum;
};
static_assert (sizeof (Header) <= (size_t) headerBytes);
static_assert (std::is_trivially_copyable_v<Header>);

// FNV-1a, which takes in one byte at a time. Passing an earlier result as h continues that sum,
// which is how probeSum joins its blocks into one value.
std::uint64_t fnv (const void* data, size_t size, std::uint64_t h = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

std::uint64_t headerSum (const Header& h)
{
    return fnv (&h, offsetof (Header, headerSum));
}

// The system's page, which madvise counts in.
std::uintptr_t systemPage()
{
    static const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    return page;
}

// For x of 0 or more: 0 stays 0, 4096 stays 4096 and 4097 becomes 8192 when to is 4096.
juce::int64 alignUp (juce::int64 x, juce::int64 to)
{
    return (x + to - 1) / to * to;
}

/** Where channel's samples start in a cache file of numSamples a channel: each channel
    starts on a page of its own. */
juce::int64 channelOffset (int channel, juce::int64 numSamples)
{
    // Passing the channel count gives the first byte after all samples, where Layout starts the
    // overview. With 1000 samples (4000 bytes, rounded to 4096) channel 0 is at 4096, channel 1 at
    // 8192 and a stereo overview at 12288.
    return headerBytes + channel * alignUp (numSamples * (juce::int64) sizeof (float), pageBytes);
}

/** Where everything lies in a cache file of numChannels x numSamples: each channel
    starts on a page of its own, the overview's rows follow level by level (minL, maxL,
    then minR, maxR for two channels). */
struct Layout
{
    Layout (int channelsIn, juce::int64 samplesIn) : channels (channelsIn), samples (samplesIn)
    {
        auto cursor = channelOffset (channels, samples);
        const auto rowsPerLevel = channels == 2 ? 4 : 2;

        for (auto [width, bins] : OverviewBuilder::levelsFor (samples))
        {
            Level level { width, bins, {} };
            for (int row = 0; row < rowsPerLevel; ++row)
            {
                level.rows[row] = cursor;
                cursor += bins * (juce::int64) sizeof (float);
            }
            levels.push_back (level);
        }
        // The end of the last row, without padding. Stereo audio of 1000 samples has one level of
        // 16 bins, so four rows of 64 bytes bring the total to 12288 + 256 = 12544.
        total = cursor;
    }

    struct Level
    {
        int samplesPerBin;
        juce::int64 bins;
        juce::int64 rows[4];
    };

    int channels;
    juce::int64 samples, total = 0;
    std::vector<Level> levels;
};

// All of size bytes at offset, whatever short transfers and interruptions come between.
template <typename Byte, typename Call>
bool wholly (Call call, Byte* data, size_t size, juce::int64 offset)
{
    while (size > 0)
    {
        const auto done = call (data, size, (off_t) offset);
        // A call interrupted before it moved any data is simply repeated with the same arguments.
        if (done < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: for a read it means the file ended before size bytes were
        // found, and going on would loop for ever.
        if (done <= 0)
            return false;
        data += done;
        offset += done;
        size -= (size_t) done;
    }
    return true;
}

// pread takes its own offset, so the descriptor's file position plays no part and need not be
// restored.
bool readAt (int fd, juce::int64 offset, void* data, size_t size)
{
    return wholly ([fd] (char* p, size_t n, off_t at) { return ::pread (fd, p, n, at); }, static_cast<char*> (data), size, offset);
}

bool writeAt (int fd, juce::int64 offset, const void* data, size_t size)
{
    return wholly ([fd] (const char* p, size_t n, off_t at) { return ::pwrite (fd, p, n, at); },
                   static_cast<const char*> (data), size, offset);
}

// A checksum of seventeen blocks spread over everything after the header: a file that
// was overwritten, cut and padded back, or never finished is caught without reading it
// all (which would cost a feature film's worth of disk reads at every open).
bool probeSum (int fd, juce::int64 total, std::uint64_t& sum)
{
    constexpr int probes = 17;
    const auto span = total - headerBytes;
    const auto block = juce::jmin (pageBytes, span);
    std::vector<char> bytes ((size_t) block);
    sum = 14695981039346656037ull;

    for (int k = 0; k < probes; ++k)
    {
        // Spreads the blocks evenly from the first byte after the header to the last byte of the
        // file. For a total of 12544 the span is 8448 and the step (8448 - 4096) / 16 = 272, so
        // blocks start at 4096, 4368 and so on up to 8448, which ends at 12544. In small files
        // they overlap.
        const auto at = headerBytes + (span - block) * k / (probes - 1);
        if (! readAt (fd, at, bytes.data(), bytes.size()))
            return false;
        sum = fnv (bytes.data(), bytes.size(), sum);
    }
    return true;
}

// Leaves both checksums at zero for the caller to fill in. The path fits because assetCacheKey
// gives no cache file to a longer one.
void fillHeader (Header& h, const AssetCacheKey& key, int channels, juce::int64 samples, juce::int64 total)
{
    // Clears padding and the unused end of source as well, since headerSum reads those bytes and
    // they go into the file.
    std::memset (&h, 0, sizeof (h));
    std::memcpy (h.magic, magic, sizeof (magic));
    h.version = formatVersion;
    h.channels = (std::uint32_t) channels;
    h.samples = samples;
    h.rate = key.rate;
    h.sourceSize = key.sourceSize;
    h.sourceModified = key.sourceModified;
    h.totalBytes = total;

    const auto* utf8 = key.source.toRawUTF8();
    h.sourceBytes = (std::uint32_t) std::strlen (utf8);
    std::memcpy (h.source, utf8, h.sourceBytes);
}

// The lengths are compared before the bytes, so a path that merely begins like the stored one does
// not match. The caller must have checked that sourceBytes lies within source.
bool sameSource (const Header& h, const AssetCacheKey& key)
{
    const auto* utf8 = key.source.toRawUTF8();
    return h.version == formatVersion && h.rate == key.rate && h.sourceSize == key.sourceSize
        && h.sourceModified == key.sourceModified && h.sourceBytes == std::strlen (utf8)
        && std::memcmp (h.source, utf8, h.sourceBytes) == 0;
}

// Read-only, in pages of 4 kB only, so that letting go of a range never takes its
// neighbours with it.
void* mapFile (int fd, juce::int64 bytes)
{
    // The mapping stays valid after fd is closed, which both callers rely on. Whoever gets the
    // address must unmap it; AssetCacheFile does so in its destructor.
    auto* base = ::mmap (nullptr, (size_t) bytes, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
        return nullptr;
    ::madvise (base, (size_t) bytes, MADV_NOHUGEPAGE);
    return base;
}

// Files of ours only: cache files unused for a month in the per-user folder, and in any
// folder the leftovers of writes that never finished.
void prune (const juce::File& folder)
{
    const bool userFolder = folder == userAssetCacheFolder();
    const auto now = juce::Time::currentTimeMillis();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + juce::String (extension) + "*",
                                                            juce::File::findFiles))
    {
        const auto& f = entry.getFile();
        // The age of a finished file runs from its last use, because openAssetCache renews the
        // modification time at every successful open.
        const auto age = now - f.getLastModificationTime().toMilliseconds();
        const bool leftover = f.getFileName().contains (temporaryMark);
        if ((leftover && age > leftoverAgeMs) || (! leftover && userFolder && age > unusedAgeMs))
            f.deleteFile();
    }
}

// True the first time a run asks about a folder. The folder is pruned then only: a first
// load of a session's thousands of sources writes thousands of cache files, and a scan of
// the whole folder before each would make that load grow with their square.
bool firstWriteIn (const juce::File& folder)
{
    // Shared by the whole process and guarded, since writers may be constructed on several threads
    // at once. insert reports true only for a path not yet in the set.
    static std::mutex lock;
    static std::set<juce::String> seen;
    const std::lock_guard<std::mutex> guard (lock);
    return seen.insert (folder.getFullPathName()).second;
}

} // namespace

//==============================================================================
juce::File userAssetCacheFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // A relative or unset XDG_CACHE_HOME falls back to .cache in the home folder, so the result
    // never depends on the working directory.
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                       : juce::File ("~").getChildFile (".cache");
    return base.getChildFile ("VelmoraQuillory").getChildFile ("Audio");
}

// Each early return comes before cacheFile is set: no folder, a source that cannot be found or is
// not a regular file, or a path too long for the header.
AssetCacheKey assetCacheKey (const juce::File& source, double rate, const juce::File& folder)
{
    AssetCacheKey key;
    struct stat info {};
    if (folder == juce::File() || ::stat (source.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return key;

    const auto home = folder.getParentDirectory();
    // A source beneath the folder's parent is named relative to it, so the key survives moving the
    // two together: with folder /a/P/Cache, /a/P/Audio/x.wav becomes Audio/x.wav. Other sources
    // keep their full path.
    key.source = source.isAChildOf (home) ? source.getRelativePathFrom (home) : source.getFullPathName();
    // Counted in UTF-8 bytes, not characters. A longer path gets no cache at all, because cut
    // short it could match another source with the same beginning.
    if (std::strlen (key.source.toRawUTF8()) > sizeof (Header::source))
        return key;

    key.sourceSize = (juce::int64) info.st_size;
    key.sourceModified = (juce::int64) info.st_mtim.tv_sec * 1000000000LL + (juce::int64) info.st_mtim.tv_nsec;
    key.rate = rate;

    // Size and modification time stay out of the hash, so a changed source maps to the same file
    // name and its new cache replaces the old one. The header holds the full path, so two paths
    // with equal hashes are still told apart.
    const auto hash = juce::String::toHexString ((juce::int64) (key.source + "|" + juce::String (rate, 6)).hashCode64())
                          .paddedLeft ('0', 16);
    // The readable part is for people only; sources of the same name in different folders differ
    // by the hash.
    const auto name = juce::File::createLegalFileName (source.getFileName()).substring (0, 80);
    key.cacheFile = childFile (folder, name + "-" + juce::String (juce::roundToInt (rate)) + "-" + hash + extension);
    return key;
}

//==============================================================================
AssetCacheFile::AssetCacheFile (const juce::File& f, void* b, size_t n, int channels, juce::int64 samples)
    : file (f), base (b), bytes (n), numChannels (channels), numSamples (samples)
{
}

AssetCacheFile::~AssetCacheFile()
{
    ::munmap (base, bytes);
}

const float* AssetCacheFile::getChannel (int channel) const noexcept
{
    return reinterpret_cast<const float*> (static_cast<const char*> (base) + channelOffset (channel, numSamples));
}

void AssetCacheFile::touch (juce::int64 from, juce::int64 num) const noexcept
{
    from = juce::jlimit ((juce::int64) 0, numSamples, from);
    const auto to = juce::jlimit (from, numSamples, from + num);
    if (to <= from)
        return;

    const auto page = systemPage();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = reinterpret_cast<const char*> (getChannel (ch));
        // madvise wants a page-aligned start, so the address is rounded down: sample 1500 of a
        // channel is byte 6000, and with 4096-byte pages the range begins at byte 4096.
        const auto first = reinterpret_cast<std::uintptr_t> (samples + from * (juce::int64) sizeof (float)) & ~(page - 1);
        const auto end = reinterpret_cast<std::uintptr_t> (samples + to * (juce::int64) sizeof (float));

        // Reads from disk start for the whole range at once; then one read a page maps it.
        ::madvise (reinterpret_cast<void*> (first), end - first, MADV_WILLNEED);
        // Reading one byte is enough to bring in its page; volatile keeps the compiler from
        // dropping reads whose result nobody uses.
        char sum = 0;
        for (auto at = first; at < end; at += page)
            sum = (char) (sum ^ *reinterpret_cast<const volatile char*> (at));
        juce::ignoreUnused (sum);
    }
}

// The ranges must come in ascending order of their start, because everything between the cursor
// and the next start is let go. Overlapping ranges are fine: the gap between them is then empty or
// negative and drop does nothing. An empty list lets go of the whole file's samples.
void AssetCacheFile::releaseOutside (const std::vector<juce::Range<juce::int64>>& kept) const noexcept
{
    const auto sampleBytes = (std::uintptr_t) sizeof (float);
    const auto page = systemPage();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // A page shared with the next channel may go too: what is let go is read again.
        const auto start = reinterpret_cast<std::uintptr_t> (getChannel (ch));
        const auto drop = [&] (juce::int64 a, juce::int64 b)
        {
            // Rounds inwards, so a page partly inside a kept range stays. Keeping samples 1500 to
            // 5000 of 10000 with 4096-byte pages drops bytes 0 to 4096 and 20480 to 40960, counted
            // from the channel's start. Only the channel's end is rounded up.
            const auto from = (start + (std::uintptr_t) a * sampleBytes + page - 1) & ~(page - 1);
            auto to = start + (std::uintptr_t) b * sampleBytes;
            to = b >= numSamples ? (to + page - 1) & ~(page - 1) : to & ~(page - 1);
            if (to > from)
                ::madvise (reinterpret_cast<void*> (from), to - from, MADV_DONTNEED);
        };

        juce::int64 cursor = 0;
        for (auto& range : kept)
        {
            drop (cursor, juce::jlimit ((juce::int64) 0, numSamples, range.getStart()));
            cursor = juce::jmax (cursor, juce::jmin (numSamples, range.getEnd()));
        }
        drop (cursor, numSamples);
    }
}

std::shared_ptr<Asset> AssetCacheFile::makeAsset (std::shared_ptr<AssetCacheFile> mapped)
{
    auto asset = std::make_shared<Asset>();
    const Layout layout (mapped->numChannels, mapped->numSamples);
    const auto* bytes = static_cast<const char*> (mapped->base);

    float* channels[2] = {};
    // AudioBuffer takes writable pointers, hence the cast; the pages are mapped read-only, so
    // writing through the buffer would fault.
    for (int ch = 0; ch < mapped->numChannels; ++ch)
        channels[ch] = const_cast<float*> (mapped->getChannel (ch));
    asset->buffer = juce::AudioBuffer<float> (channels, mapped->numChannels, (int) mapped->numSamples);

    for (auto& level : layout.levels)
    {
        const auto row = [&] (int r) { return PeakRow (reinterpret_cast<const float*> (bytes + level.rows[r]), (size_t) level.bins); };
        Asset::OverviewLevel o;
        o.samplesPerBin = level.samplesPerBin;
        o.minL = row (0);
        o.maxL = row (1);
        if (mapped->numChannels == 2)
        {
            o.minR = row (2);
            o.maxR = row (3);
        }
        asset->overview.push_back (std::move (o));
    }

    // Comes last because the code above still reads from mapped. From here on the asset owns the
    // mapping its buffer and rows point into.
    asset->cache = std::move (mapped);
    return asset;
}

//==============================================================================
std::shared_ptr<Asset> openAssetCache (const AssetCacheKey& key, juce::String& problem)
{
    problem.clear();
    if (! key.isValid())
        return nullptr;

    // O_NOFOLLOW makes the open fail when the name itself is a symbolic link.
    const auto fd = ::open (key.cacheFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;

    // The checks run inside a lambda so that each way out passes the one close below.
    const auto result = [&]() -> std::shared_ptr<Asset>
    {
        struct stat info {};
        Header h {};
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
            return problem = "danneggiata", nullptr;
        if (info.st_size < headerBytes || ! readAt (fd, 0, &h, sizeof (h)))
            return problem = "troncata", nullptr;
        // The checksum comes before the other fields are used, and sourceBytes is bounded here
        // because sameSource compares that many bytes of source.
        if (std::memcmp (h.magic, magic, sizeof (magic)) != 0 || h.headerSum != headerSum (h)
            || h.sourceBytes > sizeof (h.source))
            return problem = "danneggiata", nullptr;
        if (! sameSource (h, key))
            return problem = "superata", nullptr;
        // The bounds are set before Layout multiplies by these values; a sample count must also
        // fit the int that AudioBuffer counts in.
        if (h.channels < 1 || h.channels > 2 || h.samples < 1 || h.samples > std::numeric_limits<int>::max())
            return problem = "danneggiata", nullptr;

        const Layout layout ((int) h.channels, h.samples);
        if (layout.total != h.totalBytes)
            return problem = "danneggiata", nullptr;
        // Any other size is refused, a longer file as well as a shorter one: the mapping takes its
        // length from the layout, and reading mapped pages past a file's end raises SIGBUS.
        if ((juce::int64) info.st_size != layout.total)
            return problem = "troncata", nullptr;

        std::uint64_t sum = 0;
        if (! probeSum (fd, layout.total, sum) || sum != h.probeSum)
            return problem = "danneggiata", nullptr;

        auto* base = mapFile (fd, layout.total);
        if (base == nullptr)
            return nullptr;

        // The time of the last use: what the per-user folder's clean-up goes by.
        ::futimens (fd, nullptr);

        return AssetCacheFile::makeAsset (std::shared_ptr<AssetCacheFile> (
            new AssetCacheFile (key.cacheFile, base, (size_t) layout.total, (int) h.channels, h.samples)));
    }();

    ::close (fd);
    return result;
}

//==============================================================================
AssetCacheWriter::AssetCacheWriter (const AssetCacheKey& keyIn, int channelsIn, juce::int64 samplesIn)
    : key (keyIn), numChannels (channelsIn), numSamples (samplesIn)
{
    if (! key.isValid() || numChannels < 1 || numChannels > 2 || numSamples < 1)
        return;

    const auto folder = key.cacheFile.getParentDirectory();
    if (! folder.createDirectory())
        return;
    if (firstWriteIn (folder))
        prune (folder);

    const Layout layout (numChannels, numSamples);
    // O_EXCL refuses a name already taken, and only that failure is worth another random name;
    // anything else ends the attempts.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        // In the same folder as the final file, so that finish can rename it without crossing file
        // systems.
        temporary = childFile (folder, key.cacheFile.getFileName() + temporaryMark
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    // With fd below 0, commit returns false and finish returns null, so a cache that cannot be
    // written ends there without an error of its own.
    if (fd < 0)
        return;

    // Claiming the whole size first: a full disk refuses here, not half-way through a film.
    const auto claimed = ::fallocate (fd, 0, 0, (off_t) layout.total);
    // Only a file system without fallocate gets the fallback. ftruncate sets the size without
    // reserving space, so there a full disk shows up later as a failed write.
    const bool unsupported = claimed != 0 && (errno == EOPNOTSUPP || errno == ENOSYS);
    if (claimed != 0 && (! unsupported || ::ftruncate (fd, (off_t) layout.total) != 0))
    {
        ::close (fd);
        fd = -1;
        temporary.deleteFile();
        return;
    }

    for (auto& piece : pieces)
        piece.samples.setSize (numChannels, juce::jmin ((juce::int64) pieceSamples, numSamples));

    // layout is captured by value because the callback outlives this constructor. It runs on the
    // writer's thread during add, and on the caller's in finish after that thread was joined, so
    // never on both at once.
    overview = std::make_unique<OverviewBuilder> (numChannels, numSamples,
                                                  [this, layout] (int l, int row, juce::int64 first, const float* values, int count)
    {
        const auto at = layout.levels[(size_t) l].rows[row] + first * (juce::int64) sizeof (float);
        if (! writeAt (fd, at, values, (size_t) count * sizeof (float)))
            failed = true;
    });

    // Started last, since the loop uses the descriptor, the pieces and the overview builder from
    // its first piece on.
    thread = std::thread ([this] { writeLoop(); });
}

// After a successful finish fd is -1 and nothing is deleted; a writer that failed or was given up
// removes its temporary file here.
AssetCacheWriter::~AssetCacheWriter()
{
    stopThread();
    if (fd >= 0)
    {
        ::close (fd);
        temporary.deleteFile();
    }
}

void AssetCacheWriter::stopThread()
{
    if (! thread.joinable())
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock, so the thread cannot test the flag, miss the change and then sleep
        // through the notification.
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

// The writer's thread: the pieces in the order they were handed over, each to its place
// in every channel and into the overview.
void AssetCacheWriter::writeLoop()
{
    // Alternates between the two pieces just as commit does with next; both start from the same
    // piece, which keeps the audio in order.
    for (int w = 0;; w ^= 1)
    {
        auto& piece = pieces[w];
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [&] { return piece.full || stopping; });
            // Stopping wins over a full piece, so handed-over audio may be dropped. finish
            // therefore waits until both pieces are empty before it stops the thread.
            if (stopping)
                return;
        }

        // Works without the lock: while full is set the piece belongs to this thread. After a
        // failed write the loop still empties pieces, so that room does not wait for ever.
        for (int ch = 0; ch < numChannels && ! failed; ++ch)
            if (! writeAt (fd, channelOffset (ch, numSamples) + written * (juce::int64) sizeof (float),
                           piece.samples.getReadPointer (ch), (size_t) piece.num * sizeof (float)))
                failed = true;
        overview->add (piece.samples.getArrayOfReadPointers(), piece.num);
        written += piece.num;

        {
            const std::lock_guard<std::mutex> guard (lock);
            piece.full = false;
        }
        changed.notify_all();
    }
}

// Waits until the thread has finished with the next piece. The pointers may be filled until
// commit; calling again before that gives the same piece.
float* const* AssetCacheWriter::room()
{
    auto& piece = pieces[next];
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [&] { return ! piece.full; });
    return piece.samples.getArrayOfWritePointers();
}

// Hands over the first num samples of the piece that room returned, so room must come first. A
// refusal changes nothing; one reason is a num that would take the total past numSamples.
bool AssetCacheWriter::commit (int num)
{
    if (fd < 0 || failed || num < 0 || num > pieces[next].samples.getNumSamples() || committed + num > numSamples)
        return false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        pieces[next].num = num;
        pieces[next].full = true;
    }
    changed.notify_all();
    committed += num;
    next ^= 1;
    return true;
}

std::shared_ptr<Asset> AssetCacheWriter::finish()
{
    if (fd < 0)
        return nullptr;

    // Every piece on disk before the thread goes.
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return ! pieces[0].full && ! pieces[1].full; });
    }
    stopThread();
    // Joining the thread makes its last value of written visible here. Audio shorter than
    // announced is refused, because the layout was made for numSamples.
    if (failed || written != numSamples)
        return nullptr;

    // Writes the remaining overview bins, so it must precede probeSum, whose blocks reach to the
    // end of the file.
    overview->finish();
    const Layout layout (numChannels, numSamples);

    Header h;
    fillHeader (h, key, numChannels, numSamples, layout.total);
    // failed is tested again because the overview's last writes may have set it.
    if (failed || ! probeSum (fd, layout.total, h.probeSum))
        return nullptr;
    // Computed after probeSum is filled in, since it covers that field too.
    h.headerSum = headerSum (h);
    // The header goes in last; until then its place holds zeros, which openAssetCache rejects at
    // the magic bytes.
    if (! writeAt (fd, 0, &h, sizeof (h)))
        return nullptr;

    auto* base = mapFile (fd, layout.total);
    if (base == nullptr)
        return nullptr;
    std::shared_ptr<AssetCacheFile> mapped (new AssetCacheFile (key.cacheFile, base, (size_t) layout.total, numChannels,
                                                                numSamples));

    // The mapping holds the file's contents whatever its name; a rename replaces an older
    // cache file at once, and whoever still maps that one keeps reading it.
    if (::rename (temporary.getFullPathName().toRawUTF8(), key.cacheFile.getFullPathName().toRawUTF8()) != 0)
        return nullptr;

    ::close (fd);
    // Tells the destructor there is nothing left to close or delete; a second finish returns null.
    fd = -1;
    return AssetCacheFile::makeAsset (std::move (mapped));
}

} // namespace vesk
