/*
 * Renders small synthetic sessions to audio files through renderMixdown, then checks the decoded
 * samples, the messages and what is left in the folder. A typical test builds a session with
 * addTrack and addInsert, passes it to render and decodes the result with readBack. The expected
 * values are worked out by hand from the impulse positions, levels and gains put into the session,
 * so changing a fixture changes the numbers below it. The last test also renders the same session
 * on a second thread and compares block counters, which is meaningful only after that thread has
 * been joined.
 */
#include "engine/MasterStrip.h"
#include "export/Mixdown.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// The defaults describe a file that could not be opened: read stays false and samples stays empty,
// so a length check fails even where a test does not look at read.
struct FileContents
{
    bool read = false;
    double rate = 0.0;
    int channels = 0, bits = 0;
    juce::AudioBuffer<float> samples;
};

// Decodes the whole file into memory as float samples, with the format chosen by JUCE's basic
// formats.
FileContents readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    FileContents c;
    if (reader == nullptr)
        return c;
    c.read = true;
    c.rate = reader->sampleRate;
    c.channels = (int) reader->numChannels;
    c.bits = (int) reader->bitsPerSample;
    // The reader fills storage that already exists, so the buffer needs its full channel count and
    // length before the read.
    c.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&c.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return c;
}

// Impulses at 1000 on a track with a latent insert and on a plain track, master limiter
// on: every latency of the chain sits in front of the file's first sample.
Session impulseSession()
{
    Session s;
    // The 480 samples of latency sit on one track only. The two impulses meet at sample 1000 and
    // add up to 0.75 only if the plain track is held back by the same amount.
    addInsert (*addTrack (s, impulseAsset (4000, 1000, 0.5f)).live, 1.0f, 480);
    addTrack (s, impulseAsset (4000, 1000, 0.25f));
    return s;
}

// Turns the outcome into a word so that a failed comparison prints readably, and fixes the rate at
// 48 kHz. The range comes before the message and the progress callback here, unlike in
// renderMixdown.
std::string render (const Session& s, const juce::File& file, juce::int64 start, juce::int64 end, juce::String& message,
                    const std::function<bool (double)>& progress = {})
{
    return renderMixdown (s, 48000.0, file, progress, message, start, end) ? "ok" : "failed";
}
} // namespace

TEST (Mixdown, FileStartsExactlyAtTheRangeStart)
{
    const auto folder = scratchFolder();
    struct Case { juce::int64 start, end; int frames, impulseAt; };
    // An impulse at 1000 in a range from 500 lands at 1000 - 500 = 500, with 3000 - 500 = 2500
    // frames. A negative start counts as 0: -300..2000 gives 2000 frames, not 2300, and the
    // impulse stays at 1000.
    const Case cases[] = { { 0, 4000, 4000, 1000 }, { 500, 3000, 2500, 500 }, { -300, 2000, 2000, 1000 } };

    for (auto& c : cases)
    {
        auto s = impulseSession();
        // The limiter's own latency is part of what has to be trimmed, so the test insists that a
        // new session starts with it on.
        ASSERT_TRUE (s.master->limiter.load());
        const auto file = folder.getChildFile ("impulse" + juce::String (c.start) + ".wav");
        juce::String message;
        ASSERT_EQ (render (s, file, c.start, c.end, message), "ok") << message;

        const auto contents = readBack (file);
        ASSERT_TRUE (contents.read);
        EXPECT_EQ (contents.rate, 48000.0);
        EXPECT_EQ (contents.channels, 2);
        EXPECT_EQ (contents.bits, 24);
        ASSERT_EQ (contents.samples.getNumSamples(), c.frames) << "range " << c.start << ".." << c.end;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (contents.samples.getSample (ch, c.impulseAt), 0.75f, 1e-6f) << "range " << c.start << ".." << c.end;
            // Exact silence on both sides shows that the peak is one frame wide. A track late by
            // one sample would leave 0.5 or 0.25 beside it.
            EXPECT_EQ (contents.samples.getMagnitude (ch, 0, c.impulseAt), 0.0f);
            EXPECT_EQ (contents.samples.getMagnitude (ch, c.impulseAt + 1, c.frames - c.impulseAt - 1), 0.0f);
        }
    }
}

TEST (Mixdown, LengthOfAWholeSessionAndOfARange)
{
    const auto folder = scratchFolder();
    Session s;
    addTrack (s, levelAsset (20000, 0.1f), 10000); // last clip end 30000
    addTrack (s, levelAsset (5000, 0.1f));

    struct Case { juce::int64 start, end; int frames; };
    // An explicit range is kept even past the last clip, so 48000 stays 48000. A range whose end
    // is not after its start means the whole session: the last clip end at 30000 plus half a
    // second of tail, 54000 frames.
    const Case cases[] = { { 0, 48000, 48000 }, { -1, -1, 30000 + 24000 }, { 5000, 5000, 30000 + 24000 } };
    for (auto& c : cases)
    {
        const auto file = folder.getChildFile ("length.wav");
        juce::String message;
        ASSERT_EQ (render (s, file, c.start, c.end, message), "ok") << message;
        EXPECT_EQ (readBack (file).samples.getNumSamples(), c.frames) << "range " << c.start << ".." << c.end;
    }
}

TEST (Mixdown, PeakReport)
{
    const auto folder = scratchFolder();
    struct Case
    {
        const char* name;
        int fullScaleClips;
        bool limiter;
        const char* expectedEnd;
    };
    // Two full-scale clips add up to 2.0, and 20 * log10(2) is 6.02, printed as 6.0 with the
    // warning. A peak of exactly 0.0 dBFS gets no warning, and silence reads as -120.0 instead of
    // minus infinity.
    const Case cases[] = {
        { "master limiter at -1 dB", 1, true, "\nPicco: -1.0 dBFS" },
        { "one clip at full scale", 1, false, "\nPicco: 0.0 dBFS" },
        { "two clips at full scale", 2, false, "\nPicco: 6.0 dBFS (attenzione: sopra 0 dBFS, abbassa i fader o il master)" },
        { "silence", 0, true, "\nPicco: -120.0 dBFS" },
    };

    for (auto& c : cases)
    {
        Session s;
        for (int i = 0; i < c.fullScaleClips; ++i)
            addTrack (s, levelAsset (9600, 1.0f));
        // Silence is tested with a clip of zeros, so the session still has a track to render.
        if (c.fullScaleClips == 0)
            addTrack (s, levelAsset (9600, 0.0f));
        s.master->limiter = c.limiter;
        // The ceiling is set in the cases without the limiter too, where it must have no effect on
        // the peak.
        s.master->ceiling = -1.0f;

        const auto file = folder.getChildFile ("peak.wav");
        juce::String message;
        EXPECT_EQ (render (s, file, 0, 9600, message), "ok") << c.name << ": " << message;
        EXPECT_EQ (message, "Esportato in " + file.getFullPathName() + c.expectedEnd) << c.name;
    }
}

TEST (Mixdown, FailuresLeaveNothingBehind)
{
    const auto folder = scratchFolder();
    struct Case { const char* name; juce::File file; juce::String message; };
    // The three cases stop at different points: no format for the extension, a format JUCE can
    // read but not write, and an output file whose parent folder does not exist.
    const Case cases[] = {
        { "unknown extension", folder.getChildFile ("mix.xyz"), "Formato di esportazione non supportato." },
        { "format that only reads", folder.getChildFile ("mix.mp3"), "Impossibile creare il writer audio." },
        { "missing folder", folder.getChildFile ("no/such/mix.wav"),
          "Impossibile creare " + folder.getChildFile ("no/such/mix.wav").getFullPathName() },
    };

    for (auto& c : cases)
    {
        auto s = impulseSession();
        juce::String message;
        EXPECT_EQ (render (s, c.file, 0, 4000, message), "failed") << c.name;
        EXPECT_EQ (message, c.message) << c.name;
        // The cases share one folder, so a leftover from one of them would also fail those after
        // it.
        EXPECT_EQ (namesIn (folder).joinIntoString (" "), "") << c.name;
    }
}

TEST (Mixdown, CancelKeepsTheEarlierFile)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("mix.wav");
    ASSERT_TRUE (file.replaceWithText ("an earlier export"));

    Session s;
    // Four seconds of material leave enough blocks for the callback to be asked three times before
    // the render could end.
    addTrack (s, levelAsset (48000 * 4, 0.5f));

    std::vector<double> fractions;
    juce::String message;
    EXPECT_EQ (render (s, file, -1, -1, message,
                       [&] (double f)
                       {
                           fractions.push_back (f);
                           // The size is tested after the push, so calls one and two go on and the
                           // third refuses. A fourth fraction would mean that rendering continued
                           // after the refusal.
                           return fractions.size() < 3;
                       }),
               "failed");
    EXPECT_EQ (message, "Esportazione annullata.");
    EXPECT_EQ (fractions.size(), 3u) << "stopped at the first refusal";
    EXPECT_EQ (file.loadFileAsString(), "an earlier export");
    EXPECT_EQ (namesIn (folder).joinIntoString (" "), "mix.wav") << "the partial file is gone";

    // The same session and file now run to the end, so the cancelled attempt must not have blocked
    // a later one.
    fractions.clear();
    ASSERT_EQ (render (s, file, -1, -1, message, [&] (double f) { fractions.push_back (f); return true; }), "ok");
    ASSERT_FALSE (fractions.empty());
    EXPECT_EQ (fractions.front(), 0.0);
    // No report of 1.0 comes at the end. Completion is told by the return value, not by the
    // progress.
    EXPECT_LT (fractions.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    EXPECT_EQ (readBack (file).samples.getNumSamples(), 48000 * 4 + 24000);
    EXPECT_EQ (namesIn (folder).joinIntoString (" "), "mix.wav");
}

TEST (Mixdown, ListeningSwitchesDoNotReachTheFile)
{
    Session s;
    // Panned hard left, the track leaves the right channel at exactly zero. The mono switch would
    // put signal there, and dim would pull the left below 0.5.
    addTrack (s, levelAsset (4800, 0.5f)).live->pan = -1.0f;
    s.master->mono = true;
    s.master->dim = true;
    s.master->limiter = false;

    const auto file = scratchFolder().getChildFile ("switches.wav");
    juce::String message;
    ASSERT_EQ (render (s, file, 0, 4800, message), "ok") << message;
    const auto contents = readBack (file);
    EXPECT_NEAR (contents.samples.getSample (0, 2400), 0.5f, 1e-6f);
    EXPECT_EQ (contents.samples.getMagnitude (1, 0, 4800), 0.0f);
}

// Live playback renders the session on its own thread while mix-downs of the same
// session run here: each mix-down runs instances of its own, so the live inserts run in
// every live block, on the live thread only, and stay in real time.
TEST (Mixdown, LiveAndOfflineRendersNeverShareAProcessor)
{
    // Declared before the session so that it outlives the inserts, which are given a pointer to
    // its maker.
    CountingMaker copies;
    Session s;
    auto& track = addTrack (s, levelAsset (48000 * 2, 0.25f));
    auto& trackInsert = addInsert (*track.live, 0.5f, 32, true, &copies.maker);
    auto& masterInsert = addInsert (*s.master, 1.0f, 16, true, &copies.maker);
    // Some busy time in the processors widens the window in which two threads inside the same one
    // would be noticed.
    trackInsert.busyMicroseconds = 20;
    masterInsert.busyMicroseconds = 20;

    std::atomic<bool> stop { false };
    std::atomic<int> liveBlocks { 0 };
    const auto graph = RenderGraph::live (s, nullptr);
    std::thread live ([&]
    {
        // The render and master states belong to this thread alone; what it shares with the test
        // is the graph, the stop flag and the block counter.
        RenderState state;
        MasterStripState master;
        master.limiter.prepare (48000.0);
        juce::AudioBuffer<float> block (2, 512);
        juce::int64 position = 0;
        while (! stop)
        {
            state.render (*graph, position, block, 0, 512);
            renderMasterStrip (master, graph->master(), block, 512);
            // The loop length is not a multiple of 512, so the position after 95744 is 96256 -
            // 96000 = 256 and later passes use other block boundaries.
            position = (position + 512) % (48000 * 2);
            // Counted after both the tracks and the master strip have run, so the number stands
            // for finished blocks and can be compared exactly with the inserts' own counts.
            ++liveBlocks;
        }
    });

    const auto file = scratchFolder().getChildFile ("concurrent.wav");
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    int mixdowns = 0;
    while (juce::Time::getMillisecondCounter() < until)
    {
        juce::String message;
        ASSERT_EQ (render (s, file, 0, 24000, message), "ok") << message;
        ++mixdowns;

        // Let live playback run a few blocks between mix-downs, however loaded the machine.
        const auto seen = liveBlocks.load();
        // The wait has a limit, so a live thread that stalls leads to failed expectations rather
        // than a test that hangs.
        const auto patience = juce::Time::getMillisecondCounter() + 2000;
        while (liveBlocks.load() < seen + 3 && juce::Time::getMillisecondCounter() < patience)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // The flag has to be set before the join or the loop never ends, and the counters are final
    // only after the join.
    stop = true;
    live.join();

    EXPECT_EQ (trackInsert.overlaps.load(), 0);
    EXPECT_EQ (masterInsert.overlaps.load(), 0);
    EXPECT_GT (mixdowns, 1);
    EXPECT_EQ (trackInsert.blocks.load(), liveBlocks.load()) << "the live insert ran in every live block";
    EXPECT_EQ (masterInsert.blocks.load(), liveBlocks.load());
    EXPECT_EQ (trackInsert.nonRealtimeBlocks.load(), 0) << "and never for a mix-down";
    EXPECT_FALSE (trackInsert.isNonRealtime());
    // Two inserts carry the maker, so five mix-downs make ten copies. A surplus would mean that
    // the live graph had made some too.
    EXPECT_EQ (copies.made.load(), 2 * mixdowns) << "each mix-down made its own of both";
    EXPECT_GT (copies.blocks.load(), 0);
    EXPECT_EQ (copies.realtimeBlocks.load(), 0) << "the copies work in non-real time";

    // The last file is a clean render: the insert's 0.5 on a 0.25 level, all latency trimmed.
    const auto contents = readBack (file);
    EXPECT_NEAR (contents.samples.getSample (0, 0), 0.125f, 1e-6f);
    // The last frame checks the other end: the render has to run past the range by the latency it
    // drops, or the file would end early or in silence.
    EXPECT_NEAR (contents.samples.getSample (1, 23999), 0.125f, 1e-6f);
}
