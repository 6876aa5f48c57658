// The loader's cache files: written as the loader decodes and then mapped, found again
// instead of a second decode, made anew with a log line when short, damaged or stale,
// audio held in memory when no cache file can be written, the assets of renders, the
// clean-up of old files, and the pages a mapped asset holds.

#include "media/AssetCache.h"
#include "media/AssetLoader.h"
#include "support/FileSizeLimit.h"
#include "support/LogLines.h"
#include "support/MediaFiles.h"
#include "support/PageResidency.h"
#include "support/PeakMemory.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

using namespace vesk;

namespace
{
// Wraps loadAsset() for the tests and records the progress values of the latest load. That record
// is how the tests tell a decode from a cache hit: they expect a hit to report exactly { 1.0f }. A
// failed load is reported with EXPECT_NE, which does not stop the test, so callers check the
// returned pointer before they use it.
struct Loads
{
    Loads() { formats.registerBasicFormats(); }

    /** Loads file with its cache in folder (juce::File() for none), collecting progress. */
    std::shared_ptr<Asset> load (const juce::File& file, const juce::File& folder, double rate = 48000.0)
    {
        // Cleared per load, because the tests compare the whole vector; values left from an
        // earlier decode would make a cache hit look like a decode.
        progress.clear();
        juce::String error;
        auto asset = loadAsset (formats, file, rate, error, [this] (float f) { progress.push_back (f); }, folder);
        EXPECT_NE (asset, nullptr) << file.getFileName() << ": " << error;
        return asset;
    }

    juce::AudioFormatManager formats;
    std::vector<float> progress;
};

// Noise that differs on each channel and never repeats within a file.
float noise (int ch, juce::int64 i)
{
    // An integer hash of the frame and the channel in wrapping 32-bit arithmetic, so the same
    // arguments give the same sample and a source can be written again identically.
    auto h = (juce::uint32) i * 2654435761u + (juce::uint32) ch * 40503u + 977u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    // The remainder is 0 to 20000, shifted to -10000 to 10000 and divided by 12000, so samples
    // stay within about +/-0.833 and are not clipped when written as integers. A remainder of
    // 20000 gives 10000 / 12000 = 0.833.
    return (float) ((int) (h % 20001u) - 10000) / 12000.0f;
}

/** A per-user cache folder of the test's own, in a new $XDG_CACHE_HOME for its life: one
    that no earlier cache file of this process has been written to. */
struct FreshUserCache
{
    // The old value is already in `before` at this point: members are initialised ahead of the
    // constructor's body, wherever they are declared in the struct.
    FreshUserCache() { setenv ("XDG_CACHE_HOME", test::scratchFolder().getFullPathName().toRawUTF8(), 1); }
    ~FreshUserCache() { setenv ("XDG_CACHE_HOME", before.toRawUTF8(), 1); }

    const juce::String before = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
};

/** A leftover of a writer that never finished, two days old. */
juce::File plantLeftover (const juce::File& folder, const juce::String& name)
{
    const auto f = folder.getChildFile (name + ".wav-48000-00000000000000aa.qcache.part7f");
    // The order matters: the folder must exist before the file is written, and the date goes on
    // last because writing the file would set it back to now.
    EXPECT_TRUE (folder.createDirectory() && f.replaceWithText ("x")
                 && f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2)));
    return f;
}

/** A session's cache folder shared with the second run of the clean-up test. */
juce::File sharedSessionCache()
{
    // Built from testHome() and not from a scratch folder, so that the parent test and the child
    // process it starts arrive at the same path.
    return test::testHome().getChildFile ("Prove").getChildFile ("Film_cache");
}

/** Loads a new one-second source into folder; false when no cache file was written there. */
bool loadNewSource (const juce::File& folder, const juce::String& name)
{
    // The source sits beside the cache folder, not in it, so it is not among the files there. Each
    // call needs a name not used before: a cache file found again would mean no write, and the
    // clean-up hangs on a write.
    const auto source = folder.getSiblingFile (name + ".wav");
    if (! test::writeAudioFile (source, 48000.0, 1, 48000, noise, 16))
        return false;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String error;
    const auto asset = loadAsset (formats, source, 48000.0, error, {}, folder);
    // An asset alone is not enough: the loader may have fallen back to the per-user folder or to
    // memory, and neither counts as a write in this folder.
    return asset != nullptr && asset->cache != nullptr && asset->cache->getFile().isAChildOf (folder);
}

bool sameRow (const PeakRow& a, const PeakRow& b)
{
    // Compares bits, not float values, so 0.0 and -0.0 differ. The empty check keeps memcmp() from
    // being handed the null pointer an empty vector may return.
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
}

/** Both assets hold the same samples, bit for bit, and the same overview. */
void expectSameAudio (const Asset& a, const Asset& b, const juce::String& what)
{
    // The sizes are asserted first because the memcmp() calls below use a's sample count for both
    // buffers. A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ (a.buffer.getNumChannels(), b.buffer.getNumChannels()) << what;
    ASSERT_EQ (a.buffer.getNumSamples(), b.buffer.getNumSamples()) << what;
    for (int ch = 0; ch < a.buffer.getNumChannels(); ++ch)
        EXPECT_EQ (std::memcmp (a.buffer.getReadPointer (ch), b.buffer.getReadPointer (ch),
                                (size_t) a.buffer.getNumSamples() * sizeof (float)), 0) << what << ": channel " << ch;

    ASSERT_EQ (a.overview.size(), b.overview.size()) << what;
    // Levels are compared by index, so both overviews need the same levels in the same order, with
    // equal bin sizes as well as equal rows.
    for (size_t l = 0; l < a.overview.size(); ++l)
    {
        const auto &x = a.overview[l], &y = b.overview[l];
        EXPECT_EQ (x.samplesPerBin, y.samplesPerBin) << what << ": level " << l;
        EXPECT_TRUE (sameRow (x.minL, y.minL) && sameRow (x.maxL, y.maxL) && sameRow (x.minR, y.minR)
                     && sameRow (x.maxR, y.maxR)) << what << ": level " << l;
    }
}

juce::StringArray cacheFilesIn (const juce::File& folder)
{
    // Directories are listed too, so a folder standing where a cache file belongs is counted. A
    // folder that does not exist gives an empty list, and sorting makes the result independent of
    // the order on disk.
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

/** Changes every byte of the stretch (each one XOR a non-zero random value), so that the
    damage never happens to leave a byte as it was. */
void overwrite (const juce::File& file, juce::int64 at, juce::int64 count)
{
    juce::MemoryBlock old;
    // The old bytes are read before the stream opens, since each new byte is computed from the one
    // it replaces. The range check below keeps the loop inside them.
    ASSERT_TRUE (file.loadFileAsData (old));
    ASSERT_LE (at + count, (juce::int64) old.getSize());
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // A juce::FileOutputStream on an existing file starts at its end, so without this step the
    // damage would be appended and the file would grow instead.
    ASSERT_TRUE (out.setPosition (at));
    // The fixed seed damages the same bytes in the same way on each run. nextInt (255) yields 0 to
    // 254, so the XOR mask lies between 1 and 255.
    juce::Random random (7);
    for (juce::int64 i = 0; i < count; ++i)
        out.writeByte ((char) (static_cast<juce::uint8> (old[(size_t) (at + i)]) ^ (juce::uint8) (1 + random.nextInt (255))));
}

void truncate (const juce::File& file, juce::int64 size)
{
    // truncate() cuts at the stream's current position, which is why setPosition() comes first;
    // the stream would otherwise stand at the end and cut nothing.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && out.setPosition (size) && out.truncate().wasOk());
}
} // namespace

// For each source, a load without a cache folder gives the reference. The load that writes the
// cache file and the load that finds it again must both match that reference bit for bit.
TEST (AssetCache, EveryFormatIsDecodedOnceAndReadBackAsDecoded)
{
    const auto folder = test::scratchFolder();
    const auto cache = folder.getChildFile ("cache");

    // The sources differ in rate, channels and bit depth: at the default 48000 Hz the 44100 and
    // 96000 files need resampling while the FLAC does not. The MP3 is encoded from the WAV, so the
    // WAV must be written first.
    const auto wav = folder.getChildFile ("voce.wav");
    ASSERT_TRUE (test::writeAudioFile (wav, 44100.0, 2, 3 * 44100, noise, 16));
    const auto flac = folder.getChildFile ("mono.flac");
    ASSERT_TRUE (test::writeAudioFile (flac, 48000.0, 1, 2 * 48000, noise, 24));
    const auto high = folder.getChildFile ("alta.wav");
    ASSERT_TRUE (test::writeAudioFile (high, 96000.0, 2, 96000, noise, 24));
    const auto mp3 = folder.getChildFile ("take.mp3");
    ASSERT_TRUE (test::runProgram ({ "lame", "--quiet", "-b", "192", wav.getFullPathName(), mp3.getFullPathName() }));

    Loads loads;
    for (const auto& file : { wav, flac, high, mp3 })
    {
        const auto name = file.getFileName();
        const auto inMemory = loads.load (file, {});
        ASSERT_NE (inMemory, nullptr);
        EXPECT_EQ (inMemory->cache, nullptr) << name << ": no folder, no cache file";

        const auto first = loads.load (file, cache);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (first->cache, nullptr) << name;
        EXPECT_TRUE (first->cache->getFile().isAChildOf (cache)) << name;
        // The rate in the name is the one asked for, not the source's: voce.wav is recorded at
        // 44100 Hz, yet its cache file starts with "voce.wav-48000-".
        EXPECT_TRUE (first->cache->getFile().getFileName().startsWith (name + "-48000-")) << name;
        EXPECT_EQ (first->file, file);
        EXPECT_EQ (first->name, file.getFileNameWithoutExtension());
        expectSameAudio (*inMemory, *first, name + " decoded into the cache file");

        const auto again = loads.load (file, cache);
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (loads.progress, std::vector<float> { 1.0f }) << name << ": found again, nothing decoded";
        EXPECT_EQ (again->cache->getFile(), first->cache->getFile());
        expectSameAudio (*inMemory, *again, name + " read from its cache file");
    }

    // One file a source and rate: another rate is another file beside it.
    ASSERT_NE (loads.load (wav, cache, 44100.0), nullptr);
    // Four sources at 48000 Hz plus voce.wav at 44100 Hz make five. The loads without a folder and
    // the repeated loads must have added nothing.
    EXPECT_EQ (cacheFilesIn (cache).size(), 5);
}

// Each case makes a good cache file, spoils it or its source, and loads again. The load must
// succeed with the right audio, log one line naming the problem, and leave a file that the
// following load accepts silently.
TEST (AssetCache, AShortDamagedOrStaleFileIsMadeAnewWithALogLine)
{
    const auto folder = test::scratchFolder();
    const auto source = folder.getChildFile ("guida.wav");
    ASSERT_TRUE (test::writeAudioFile (source, 44100.0, 2, 5 * 44100, noise, 24));
    // The same noise with its sign flipped: the rewritten source keeps its format and length, so
    // its size does not give the change away.
    const auto changed = [] (int ch, juce::int64 i) { return -noise (ch, i); };

    struct Case
    {
        const char* name;
        std::function<void (const juce::File& cacheFile)> damage;
        const char* problem;
    };
    // The expected word depends on what is noticed: a length that is off in either direction reads
    // "troncata", so the file grown by the four bytes of writeInt() does too. Changed bytes at an
    // unchanged length read "danneggiata", and a changed source reads "superata".
    const Case cases[] = {
        { "cut short", [] (const juce::File& f) { truncate (f, f.getSize() / 2); }, "troncata" },
        { "cut inside its header", [] (const juce::File& f) { truncate (f, 100); }, "troncata" },
        { "grown", [] (const juce::File& f) { juce::FileOutputStream (f).writeInt (1); }, "troncata" },
        { "noise over all of it", [] (const juce::File& f) { overwrite (f, 0, f.getSize()); }, "danneggiata" },
        { "one byte of its header", [] (const juce::File& f) { overwrite (f, 40, 1); }, "danneggiata" },
        { "noise in the middle", [] (const juce::File& f) { overwrite (f, f.getSize() / 2 - 32768, 65536); }, "danneggiata" },
        { "source rewritten",
          [&] (const juce::File&)
          {
              // The new date is set explicitly, five seconds after the old one, because a rewrite
              // within the file system's time resolution could otherwise leave the date looking
              // unchanged.
              const auto before = source.getLastModificationTime();
              source.deleteFile();
              ASSERT_TRUE (test::writeAudioFile (source, 44100.0, 2, 5 * 44100, changed, 24));
              source.setLastModificationTime (before + juce::RelativeTime::seconds (5));
          },
          "superata" },
    };

    Loads loads;
    for (auto& c : cases)
    {
        const auto cache = folder.getChildFile (juce::File::createLegalFileName (c.name));
        // Written again for each case so that they all start from the same audio; a case that
        // rewrites the source would otherwise affect those after it. Each case also has its own
        // cache folder.
        ASSERT_TRUE (test::writeAudioFile (source, 44100.0, 2, 5 * 44100, noise, 24));
        const auto made = loads.load (source, cache);
        ASSERT_NE (made, nullptr);
        const auto cacheFile = made->cache->getFile();

        // `made` still maps the file being damaged, so its samples must not be read from here on:
        // touching a mapped page beyond the end of a shortened file raises SIGBUS.
        c.damage (cacheFile);
        // Decoded after the damage, not before, since one case changes the source itself and the
        // rebuilt asset has to match the new audio. It runs before the log capture starts, so the
        // capture covers the cached loads alone.
        const auto reference = loads.load (source, {});

        test::LogLines log;
        const auto rebuilt = loads.load (source, cache);
        ASSERT_NE (rebuilt, nullptr) << c.name;
        EXPECT_EQ (log.take(), juce::StringArray ("Cache audio ricostruita (" + juce::String (c.problem) + "): "
                                                  + cacheFile.getFullPathName())) << c.name;
        ASSERT_NE (rebuilt->cache, nullptr) << c.name;
        expectSameAudio (*reference, *rebuilt, c.name);

        // The file put back in place is taken as it stands by the next load.
        const auto next = loads.load (source, cache);
        EXPECT_TRUE (log.take().isEmpty()) << c.name;
        EXPECT_EQ (loads.progress, std::vector<float> { 1.0f }) << c.name;
        expectSameAudio (*reference, *next, c.name);
        // The same name as before and nothing beside it: the rebuilt file replaced the bad one and
        // no partial file was left.
        EXPECT_EQ (cacheFilesIn (cache), juce::StringArray (cacheFile.getFileName())) << c.name;
    }
}

// Covers the steps down from a session's cache folder: the per-user folder if that can be written,
// otherwise memory. The audio must be the same in each case; what differs is where it lives and
// what is logged.
TEST (AssetCache, WhereTheFolderCannotBeWrittenThePerUserOneOrMemoryServes)
{
    const auto folder = test::scratchFolder();
    // A regular file in the parent's place stops the folder from being created whatever the user's
    // permissions are, so the case also holds when the tests run as root.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));
    const auto blocked = blocker.getChildFile ("cache");
    const auto full = folder.getChildFile ("full");
    const auto taken = folder.getChildFile ("taken");
    const auto user = userAssetCacheFolder();

    struct Case
    {
        const char* name;
        juce::File cacheFolder;
        rlim_t fileSizeLimit;
        bool inUserFolder;   // else in memory
        std::function<juce::StringArray (const juce::File& source)> log;
    };
    const auto path = [] (const juce::File& source, const juce::File& cache)
    {
        // Asks for the key at 48000 Hz, the default rate of Loads::load(), so the expected log
        // lines name the paths that the load itself uses.
        return assetCacheKey (source, 48000.0, cache).cacheFile.getFullPathName();
    };
    // The full disk is played by a 1 MiB limit on file size. Four seconds of stereo floats at
    // 48000 Hz take 192000 * 2 * 4 = 1536000 bytes, above the 1048576 allowed, so the write fails
    // in the session's folder and again in the per-user one, which gives two log lines.
    const Case cases[] = {
        { "session folder under a file", blocked, RLIM_INFINITY, true,
          [&] (const juce::File& s) { return juce::StringArray ("Cache audio non scrivibile: " + path (s, blocked)); } },
        { "full disk", full, 1 << 20, false,
          [&] (const juce::File& s)
          { return juce::StringArray ("Cache audio non scrivibile: " + path (s, full), "Cache audio non scrivibile: " + path (s, user)); } },
        { "its name taken by a folder", taken, RLIM_INFINITY, false,
          [&] (const juce::File& s)
          {
              // A folder under the cache file's name is first taken for a damaged cache file,
              // hence the rebuild line. The new file then cannot take its place, and the audio
              // stays in memory without a try at the per-user folder.
              return juce::StringArray ("Cache audio ricostruita (danneggiata): " + path (s, taken),
                                        "Cache audio non scritta, l'audio resta in memoria: " + path (s, taken));
          } },
    };

    Loads loads;
    int number = 0;
    for (auto& c : cases)
    {
        // A new source for each case, because a per-user cache file left by one case would be
        // found by the next and hide the fallback under test.
        const auto source = folder.getChildFile ("ambiente" + juce::String (++number) + ".wav");
        ASSERT_TRUE (test::writeAudioFile (source, 48000.0, 2, 4 * 48000, noise, 24));
        const auto reference = loads.load (source, {});
        ASSERT_NE (reference, nullptr);
        // create() also makes the missing parent folders, so the cache file's own path becomes a
        // folder. The file inside keeps it from being removed as an empty folder could be.
        if (c.cacheFolder == taken)
            ASSERT_TRUE (assetCacheKey (source, 48000.0, taken).cacheFile.getChildFile ("inside").create());

        test::LogLines log;
        std::shared_ptr<Asset> asset;
        {
            // The limit covers this one load. The source, itself over 1 MiB, is written before it,
            // and the checks afterwards run without it.
            test::FileSizeLimit limit (c.fileSizeLimit);
            asset = loads.load (source, c.cacheFolder);
        }
        ASSERT_NE (asset, nullptr) << c.name;
        EXPECT_EQ (asset->cache != nullptr && asset->cache->getFile().isAChildOf (user), c.inUserFolder) << c.name;
        // Together with the line above: an asset has a cache file exactly when the case expects
        // the per-user folder, so the other cases must hold their audio in memory.
        EXPECT_EQ (asset->cache != nullptr, c.inUserFolder) << c.name;
        expectSameAudio (*reference, *asset, c.name);
        EXPECT_EQ (log.take(), c.log (source)) << c.name;
        EXPECT_EQ (cacheFilesIn (c.cacheFolder).size(), c.cacheFolder == taken ? 1 : 0) << c.name << ": nothing left behind";

        // The per-user file is found again by the next load.
        if (c.inUserFolder)
        {
            EXPECT_NE (loads.load (source, c.cacheFolder), nullptr);
            EXPECT_EQ (loads.progress, std::vector<float> { 1.0f }) << c.name;
        }
    }
}

// assetFromRender() gets its samples from memory, while a later load decodes the file the render
// wrote. Both must give the same asset, so that reopening a session does not change what a render
// sounds or looks like.
TEST (AssetCache, ARenderIsTheAssetTheLoaderWouldReadBack)
{
    const auto folder = test::scratchFolder();
    const auto cache = folder.getChildFile ("cache");

    // Three channels with a NaN and infinities, written as the renders write their files.
    juce::AudioBuffer<float> audio (3, 150000);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, noise (ch, i));
    // One bad value early, one in the middle and one on the last of the 150000 frames, spread over
    // two channels. A 32-bit WAV stores floats, so these values reach the file and the loader
    // meets them as well.
    audio.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 70000, std::numeric_limits<float>::infinity());
    audio.setSample (0, 149999, -std::numeric_limits<float>::infinity());

    const auto file = folder.getChildFile ("take_rev.wav");
    {
        // The inner scope destroys the writer, which completes the WAV header and closes the
        // stream it owns, before the file is used below.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 3, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    juce::String error;
    const auto rendered = assetFromRender (audio, file, 48000.0, cache, error);
    ASSERT_NE (rendered, nullptr) << error;
    ASSERT_NE (rendered->cache, nullptr);
    EXPECT_EQ (rendered->file, file);
    EXPECT_EQ (rendered->name, "take_rev");
    // The NaN must come out as silence. It also matters to the comparison below, which looks at
    // bits and not at whether two values are merely both invalid.
    EXPECT_EQ (rendered->buffer.getSample (0, 5), 0.0f);

    Loads loads;
    const auto readBack = loads.load (file, {});
    expectSameAudio (*readBack, *rendered, "render");

    const auto again = loads.load (file, cache);
    EXPECT_EQ (loads.progress, std::vector<float> { 1.0f }) << "a session opened later finds the render's cache file";
    expectSameAudio (*readBack, *again, "render found again");

    // A render without samples is refused: no asset, and a message that names the file.
    EXPECT_EQ (assetFromRender (juce::AudioBuffer<float> (2, 0), file, 48000.0, cache, error), nullptr);
    EXPECT_EQ (error, "Formato non supportato o file vuoto: take_rev.wav");
}

// Compares the overview of a cache file with the one buildOverview() makes from the same samples
// in a plain buffer, for mono and stereo.
TEST (AssetCache, TheOverviewOfACacheFileIsTheOverviewOfItsSamples)
{
    const auto folder = test::scratchFolder();
    const auto cache = folder.getChildFile ("cache");

    for (const int channels : { 1, 2 })
    {
        // From a single sample up to a million, with lengths just below, on and just above 64, on
        // and just above 4096, and one past eight times 4096, where a mistake at a boundary or in
        // an incomplete last stretch would show.
        for (const int samples : { 1, 63, 64, 65, 4096, 4097, 8 * 4096 + 1, 1000000 })
        {
            const auto what = juce::String (channels) + " x " + juce::String (samples);
            juce::AudioBuffer<float> audio (channels, samples);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    audio.setSample (ch, i, noise (ch, i) * (i % 3 == 0 ? 1.0f : 0.25f));

            const auto file = folder.getChildFile ("clip" + what.removeCharacters (" ") + ".wav");
            // Plain text is enough because the samples come from the buffer. The name carries
            // channels and length, such as clip1x4096.wav, so no combination meets another's cache
            // file.
            ASSERT_TRUE (file.replaceWithText ("stands for the render's file"));
            juce::String error;
            const auto mapped = assetFromRender (audio, file, 48000.0, cache, error);
            ASSERT_NE (mapped, nullptr) << what << ": " << error;
            ASSERT_NE (mapped->cache, nullptr) << what;

            Asset inMemory;
            inMemory.buffer = audio;
            inMemory.buildOverview();
            expectSameAudio (inMemory, *mapped, what);
        }
    }
}

// Plants the same five files in the per-user folder and in a session's folder, then loads a source
// so that the first cache file written there starts the clean-up. Finished cache files are removed
// by age in the per-user folder alone, abandoned partial files in both.
TEST (AssetCache, OldFilesLeaveThePerUserFolderLeftoversEveryFolder)
{
    // Has to come before the first call of userAssetCacheFolder(). A folder is cleaned once a run,
    // and earlier tests may already have used up that one time for the usual per-user folder.
    const FreshUserCache userCache;
    const auto folder = test::scratchFolder();
    const auto now = juce::Time::getCurrentTime();

    struct Planted
    {
        const char* name;
        double daysOld;
        bool staysForTheUser, staysForASession;
    };
    // The ages lie on both sides of the limits: 31 and 20 days for finished files, two days and
    // 0.01 days (about 14 minutes) for partial ones, the recent one standing for a write still in
    // progress. The text file shows that age alone does not remove a file of another kind.
    const Planted planted[] = {
        { "vecchio.wav-48000-0000000000000001.qcache", 31, false, true },
        { "recente.wav-48000-0000000000000002.qcache", 20, true, true },
        { "rotto.wav-48000-0000000000000003.qcache.part1f", 2, false, false },
        { "in_corso.wav-48000-0000000000000004.qcache.part2e", 0.01, true, true },
        { "altro.txt", 90, true, true },
    };

    Loads loads;
    for (const auto& cache : { userAssetCacheFolder(), folder.getChildFile ("Cache") })
    {
        const bool user = cache == userAssetCacheFolder();
        for (auto& p : planted)
        {
            const auto f = cache.getChildFile (p.name);
            ASSERT_TRUE (cache.createDirectory());
            ASSERT_TRUE (f.replaceWithText ("x"));
            // Set after the text is written, since writing would make the file new again. The ages
            // count back from a single `now`, the same for both folders.
            ASSERT_TRUE (f.setLastModificationTime (now - juce::RelativeTime::days (p.daysOld)));
        }

        // A source of its own each time: the per-user file would be found again.
        const auto source = folder.getChildFile (user ? "nuovo.wav" : "altro.wav");
        ASSERT_TRUE (test::writeAudioFile (source, 48000.0, 1, 48000, noise, 16));
        const auto asset = loads.load (source, cache);
        ASSERT_NE (asset, nullptr);
        EXPECT_TRUE (asset->cache->getFile().existsAsFile());
        for (auto& p : planted)
            EXPECT_EQ (cache.getChildFile (p.name).existsAsFile(), user ? p.staysForTheUser : p.staysForASession)
                << p.name << (user ? " in the per-user folder" : " in a session's folder");
    }
}

// The clean-up reads the folder once a run, when the first cache file is written there:
// a leftover that turns up later in the run stays until the next run, or lasts only as
// long as the folder's first write in this one.
TEST (AssetCache, EachFolderIsCleanedOnceARun)
{
    // The child process at the end uses this same folder, so `later` has to survive until then for
    // its removal to prove that the next run did it.
    const auto session = sharedSessionCache();
    const auto first = plantLeftover (session, "primo");
    ASSERT_TRUE (loadNewSource (session, "uno"));
    EXPECT_FALSE (first.exists()) << "the folder's first cache file of the run cleans it";

    const auto later = plantLeftover (session, "dopo");
    // Two more cache files are written, so a clean-up at each write would have two chances to
    // remove the leftover.
    ASSERT_TRUE (loadNewSource (session, "due"));
    ASSERT_TRUE (loadNewSource (session, "tre"));
    EXPECT_TRUE (later.exists()) << "the folder is read once a run, not for every cache file";

    const auto other = test::scratchFolder().getChildFile ("Altro_cache");
    const auto elsewhere = plantLeftover (other, "altrove");
    ASSERT_TRUE (loadNewSource (other, "quattro"));
    EXPECT_FALSE (elsewhere.exists()) << "another folder is cleaned at its own first cache file";

    // A new process has no record of the folders cleaned in this one, which makes it the next run.
    // Its output is searched for the word it prints after a successful write.
    const auto said = test::runChildTest ("AssetCacheNextRun.WritesOneCacheFile");
    EXPECT_TRUE (said.contains ("written")) << said;
    EXPECT_FALSE (later.exists()) << "the next run cleans the folder again";
}

TEST (AssetCacheNextRun, WritesOneCacheFile)
{
    // In an ordinary run of the suite this test must not write: a cache file in the shared folder
    // could use up that folder's one clean-up before the parent test plants its leftover.
    if (! test::isChildProcess())
        GTEST_SKIP() << "the second run of the clean-up test";
    if (loadNewSource (sharedSessionCache(), "cinque"))
        std::cout << "written" << std::endl;
}

// Follows which pages of the mapped file are in memory: none after the load, the touched ones
// after touch(), and after releaseOutside() those that hold the ranges to keep.
TEST (AssetCache, PagesComeInWhenTouchedAndGoWhenReleased)
{
    const auto folder = test::scratchFolder();
    const auto source = folder.getChildFile ("pagine.wav");
    const int length = 60 * 48000;
    ASSERT_TRUE (test::writeAudioFile (source, 48000.0, 2, length, noise, 16));

    Loads loads;
    const auto asset = loads.load (source, folder.getChildFile ("cache"));
    ASSERT_NE (asset, nullptr);
    ASSERT_NE (asset->cache, nullptr);
    // Taking the pointers reads no samples. The first check needs that, since a single read would
    // bring pages in.
    const float* channels[2] = { asset->buffer.getReadPointer (0), asset->buffer.getReadPointer (1) };

    for (auto* data : channels)
        EXPECT_EQ (test::mappedPages (data, 0, length), 0) << "the loader wrote the file without reading it back";

    asset->cache->touch (48000, 48000);
    for (auto* data : channels)
    {
        // touch() takes a start and a length in samples, here the second second. The far stretch
        // starts at frame 1920000, so 1824000 floats, some 7.3 MB, lie between it and the touched
        // part of the same channel.
        EXPECT_EQ (test::mappedPages (data, 48000, 48000), test::pagesOf (data, 48000, 48000));
        // The system maps what it holds around a fault (up to a few megabytes): far away, nothing.
        EXPECT_EQ (test::mappedPages (data, length - 20 * 48000, 20 * 48000), 0) << "far from what was touched";
    }

    // Everything read, as a render would; then all but two seconds let go.
    double sum = 0.0;
    for (auto* data : channels)
        for (int i = 0; i < length; ++i)
            sum += data[i];
    // Using the sum also keeps the compiler from dropping the loop above as work without a result,
    // which would leave the pages unread.
    EXPECT_TRUE (std::isfinite (sum));
    const auto late = channels[1][2000000];

    // The ranges are start and end frames, not start and length: one second from 96000 and one
    // from 240000.
    asset->cache->releaseOutside ({ { 96000, 144000 }, { 240000, 288000 } });
    for (auto* data : channels)
    {
        // 1024 floats fill a 4096-byte page. The margin leaves out the page at the edge of a kept
        // range, which can hold kept samples along with released ones and so may stay.
        EXPECT_EQ (test::mappedPages (data, 0, 96000 - 1024), 0);
        EXPECT_EQ (test::mappedPages (data, 96000, 48000), test::pagesOf (data, 96000, 48000));
        EXPECT_EQ (test::mappedPages (data, 144000 + 1024, 240000 - 144000 - 2048), 0);
        EXPECT_EQ (test::mappedPages (data, 240000, 48000), test::pagesOf (data, 240000, 48000));
        EXPECT_EQ (test::mappedPages (data, 288000 + 1024, length - 288000 - 1024), 0) << "up to the channel's last page";
    }
    // Frame 2000000 lies outside both kept ranges, so its page was let go and this read maps it
    // again. The release below, with nothing to keep, has to drop that page too.
    EXPECT_EQ (channels[1][2000000], late) << "a page let go comes back from the file";

    asset->cache->releaseOutside ({});
    for (auto* data : channels)
        EXPECT_EQ (test::mappedPages (data, 0, length), 0);
}

// Checks that importing does not hold the whole decoded audio in memory. Pages of a mapped file
// count as resident too, so reading the finished cache file back during the load would also raise
// the peak.
TEST (AssetCache, ImportMemoryStaysWellBelowTheAudio)
{
    // Five minutes of stereo at 44.1 kHz: 110 MB as floats at 48 kHz.
    const auto folder = test::scratchFolder();
    const auto source = folder.getChildFile ("lungo.wav");
    const juce::int64 length = 5 * 60 * 44100;
    ASSERT_TRUE (test::writeAudioFile (source, 44100.0, 2, length, test::sine (440.0, 44100.0), 16));

    Loads loads;
    // The peak is reset after the source has been written, so the memory used to make it is not
    // charged to the import.
    if (! test::resetPeakMemory())
        GTEST_SKIP() << "the kernel does not reset the peak of resident memory";
    const auto before = test::peakMemoryBytes();
    const auto asset = loads.load (source, folder.getChildFile ("cache"));
    // Read straight after the load, before the asset's samples are used, since touching them would
    // bring in pages and could raise the peak.
    const auto grown = test::peakMemoryBytes() - before;
    ASSERT_NE (asset, nullptr);
    ASSERT_NE (asset->cache, nullptr);

    const auto audioBytes = (long long) asset->buffer.getNumSamples() * 2 * (long long) sizeof (float);
    // Five minutes at 48000 Hz are 14400000 frames, or 115200000 bytes in stereo floats, so the
    // peak may grow by less than 28800000 bytes.
    EXPECT_LT (grown, audioBytes / 4) << "peak grew by " << grown / 1048576 << " MB for " << audioBytes / 1048576 << " MB of audio";
}
