/*
 * Imports real audio files into a live project and checks where the clips land, what the
 * completion reports and what reaches the undo history. A test writes small files to a scratch
 * folder, starts importFiles and runs the message loop, since the completion arrives there; the
 * session is read after that. Most tests go through importAndWait, while two start the import
 * themselves because they must act between its start and its end. HeldFormat serves one of these:
 * it stops the job at each file until the test raises a counter.
 */
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesk;

namespace
{
struct ProjectImport : ::testing::Test
{
    test::PublishingProject fixture;
    Project& p = *fixture.project;
    juce::File folder = test::scratchFolder();

    // The sine is made for the same rate as the file, so it stays at 440 Hz whatever rate is
    // passed. A failed write marks the test but still returns the file, as ASSERT cannot be used
    // in a function that returns a value.
    juce::File wav (const juce::String& name, juce::int64 samples, double rate = 48000.0)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::writeAudioFile (file, rate, 1, samples, test::sine (440.0, rate)));
        return file;
    }

    // Runs the import to its end; fails the test when `done` is not called exactly once.
    juce::StringArray importAndWait (const juce::Array<juce::File>& files, int trackId, juce::int64 position)
    {
        int calls = 0;
        juce::StringArray errors;
        p.files().importFiles (files, trackId, position, [&] (juce::StringArray e) { ++calls; errors = e; });
        // Waits for the pending count as well as for the call, so that a test never reads the
        // session while a job is still open.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0 && p.getPendingJobs() == 0; }, 30000));
        test::runPostedMessageChain();   // a second report would come after the first
        EXPECT_EQ (calls, 1);
        return errors;
    }

    int trackIdAt (size_t index) const { return p.session().tracks[index].id; }
};

// A format of its own for ".hold" files whose reader waits until the test lets it go, so
// that the status of every step can be read while the import job stands still. It reads
// nothing: a held file is no audio.
struct HeldFormat : juce::AudioFormat
{
    HeldFormat() : juce::AudioFormat ("Held", ".hold") {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    // Each call takes the next turn number and waits until released is greater than it: the first
    // call has turn 0 and goes on once released is 1. The wait ends by itself after 30000 rounds,
    // so a test that fails to release the reader does not hang the job for good.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        const int turn = entered++;
        for (int waited = 0; turn >= released.load() && waited < 30000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // No reader takes the stream over, so with this flag set it has to be deleted here or it
        // would leak.
        if (deleteStreamIfOpeningFails)
            delete in;
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }

    // Atomic because the job and the test's thread both use them. They are counts that are never
    // reset, so they run on from one case to the next: three held files in all take the turns 0, 1
    // and 2.
    std::atomic<int> entered { 0 }, released { 0 };
};
} // namespace

TEST_F (ProjectImport, FilesGoOnConsecutiveTracksAsOneUndoStep)
{
    const juce::Array<juce::File> files { wav ("a.wav", 1000), wav ("b.wav", 2000), wav ("c.wav", 3000) };
    const auto publishedBefore = fixture.published.size();

    // Starts at the second of four tracks, so three files fill the indexes 1, 2 and 3 and no track
    // has to be added. The position, 96000, is two seconds at 48000 Hz.
    const auto errors = importAndWait (files, trackIdAt (1), 96000);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    ASSERT_EQ (p.session().tracks.size(), 4u);
    EXPECT_TRUE (p.session().tracks[0].clips.empty());
    std::set<juce::int64> ids;
    for (size_t k = 0; k < 3; ++k)
    {
        const auto& clips = p.session().tracks[k + 1].clips;
        ASSERT_EQ (clips.size(), 1u) << k;
        EXPECT_EQ (clips[0].asset->name, juce::String::charToString ((juce::juce_wchar) ('a' + k))) << k;
        EXPECT_EQ (clips[0].start, 96000) << k;
        EXPECT_EQ (clips[0].offset, 0) << k;
        EXPECT_EQ (clips[0].length, 1000 * (juce::int64) (k + 1)) << k;
        EXPECT_EQ (clips[0].sync, -1) << k;
        ids.insert (clips[0].id);
    }
    // The import leaves exactly its own clips selected.
    EXPECT_EQ (p.selection().clips, ids);
    EXPECT_TRUE (p.isModified());
    EXPECT_GT (fixture.published.size(), publishedBefore);
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_LT (p.getJobProgress(), 0.0f);
    EXPECT_TRUE (p.getJobStatus().isEmpty());

    p.undo();
    for (auto& t : fieldsOf (p).session.tracks)
        EXPECT_TRUE (t.clips.empty()) << "one undo removes all three";
}

// The first file takes the last of the four tracks, index 3. The other two find none left, so two
// are appended, named by their place: 4 + 2 = 6 tracks.
TEST_F (ProjectImport, TracksAreAddedPastTheLast)
{
    const juce::Array<juce::File> files { wav ("a.wav", 1000), wav ("b.wav", 1000), wav ("c.wav", 1000) };

    importAndWait (files, trackIdAt (3), 0);
    ASSERT_EQ (p.session().tracks.size(), 6u);
    EXPECT_EQ (p.session().tracks[4].name, "Audio 5");
    EXPECT_EQ (p.session().tracks[5].name, "Audio 6");
    for (size_t t = 3; t < 6; ++t)
        EXPECT_EQ (p.session().tracks[t].clips.size(), 1u) << t;

    p.undo();
    EXPECT_EQ (p.session().tracks.size(), 4u) << "the new tracks belong to the same undo step";
}

TEST_F (ProjectImport, TargetTrackAndPosition)
{
    const auto file = wav ("a.wav", 1000);
    // The four tracks have the indexes 0 to 3, so an expected index of 4 means that a track was
    // appended. Neither -1 nor 999 is the id of a track here, and both end the same way. A
    // position below zero becomes 0.
    const struct { const char* name; int trackId; juce::int64 position; size_t expectedTrack; juce::int64 expectedStart; } cases[] = {
        { "no track", -1, 480, 4, 480 },
        { "a track that is gone", 999, 480, 4, 480 },
        { "negative position", 1, -5000, 0, 0 },
    };

    for (auto& c : cases)
    {
        // A new session has no tracks, so four are made again for each case. Without this the clip
        // of one case would still be there in the next, and the track count would have grown.
        p.newSession (false);
        for (int i = 0; i < 4; ++i)
            p.tracks().createTrack();

        importAndWait ({ file }, c.trackId, c.position);
        ASSERT_GT (p.session().tracks.size(), c.expectedTrack) << c.name;
        const auto& clips = p.session().tracks[c.expectedTrack].clips;
        ASSERT_EQ (clips.size(), 1u) << c.name;
        EXPECT_EQ (clips[0].start, c.expectedStart) << c.name;
    }
}

// The unreadable file stands between two good ones: c.wav must move up to the second track, not
// keep the third, which would have been its place by its index in the list.
TEST_F (ProjectImport, AFailedFileLeavesNoGap)
{
    const auto bad = folder.getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    const juce::Array<juce::File> files { wav ("a.wav", 1000), bad, wav ("c.wav", 3000) };

    const auto errors = importAndWait (files, trackIdAt (0), 0);
    ASSERT_EQ (errors.size(), 1);
    EXPECT_EQ (errors[0], "Formato non supportato o file vuoto: bad.wav");
    // at() throws on an empty list, so a missing clip fails the test instead of reading outside
    // the vector.
    EXPECT_EQ (p.session().tracks[0].clips.at (0).asset->name, "a");
    EXPECT_EQ (p.session().tracks[1].clips.at (0).asset->name, "c");
    EXPECT_TRUE (p.session().tracks[2].clips.empty());
}

// Fails in two ways, with a file that is no audio and one that does not exist. Both are reported,
// and the session is neither published nor marked as modified.
TEST_F (ProjectImport, NothingLoadedMeansNoEdit)
{
    const auto bad = folder.getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not audio"));
    const auto publishedBefore = fixture.published.size();

    const auto errors = importAndWait ({ bad, folder.getChildFile ("missing.aiff") }, trackIdAt (0), 0);
    EXPECT_EQ (errors.size(), 2);
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (fixture.published.size(), publishedBefore);
    EXPECT_FALSE (p.isModified());
}

TEST_F (ProjectImport, AutomaticFades)
{
    const auto shortFile = wav ("short.wav", 1000);
    const auto longFile = wav ("long.wav", 10000);

    // At 48000 Hz, 10 ms are 480 samples. A quarter of the short clip is 1000 / 4 = 250, which is
    // less, so 250 is used; a quarter of the long one is 2500, so the 480 stand. A setting of 0
    // gives no fades.
    const struct { int autoFadeMs; juce::int64 shortFade, longFade; } cases[] = {
        { 10, 250, 480 },   // a quarter of the clip at most
        { 0, 0, 0 },
    };

    for (auto& c : cases)
    {
        p.newSession (false);
        p.selector().setAutoFadeMs (c.autoFadeMs);
        importAndWait ({ shortFile, longFile }, -1, 0);

        ASSERT_EQ (p.session().tracks.size(), 2u);
        const auto& a = p.session().tracks[0].clips.at (0);
        const auto& b = p.session().tracks[1].clips.at (0);
        EXPECT_EQ (a.fadeIn, c.shortFade) << c.autoFadeMs;
        EXPECT_EQ (a.fadeOut, c.shortFade) << c.autoFadeMs;
        EXPECT_EQ (b.fadeIn, c.longFade) << c.autoFadeMs;
        EXPECT_EQ (b.fadeOut, c.longFade) << c.autoFadeMs;
    }
}

TEST_F (ProjectImport, RateChangeDuringTheJobPlacesNothing)
{
    const auto file = wav ("a.wav", 1000);

    int calls = 0;
    juce::StringArray errors;
    p.files().importFiles ({ file }, trackIdAt (0), 0, [&] (juce::StringArray e) { ++calls; errors = e; });
    // The message loop has not run since the import was started, so the completion cannot have
    // come yet, however fast the job was. The change therefore falls between start and placement
    // on every run.
    fieldsOf (p).sampleRate = 44100.0;   // the device restarted at another rate while the job runs

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls == 1; }, 30000));
    ASSERT_EQ (errors.size(), 1);
    EXPECT_EQ (errors[0], "La frequenza di campionamento e' cambiata durante l'importazione.");
    for (auto& t : fieldsOf (p).session.tracks)
        EXPECT_TRUE (t.clips.empty());
    EXPECT_TRUE (p.undoSteps().empty());
}

TEST_F (ProjectImport, StatusNamesTheFileAndCountsOnlyForSeveral)
{
    // The format manager owns the format once it is registered. The raw pointer is kept to release
    // the readers and stays valid as long as the fixture.
    auto* held = new HeldFormat();
    fixture.formats.registerFormat (held, false);

    const struct { juce::StringArray names; juce::StringArray statuses; } cases[] = {
        { { "one.hold", "two.hold" }, { "Carico l'audio: one.hold  (1/2)", "Carico l'audio: two.hold  (2/2)" } },
        { { "solo take.hold" }, { "Carico l'audio: solo take.hold" } },
    };

    for (auto& c : cases)
    {
        juce::Array<juce::File> files;
        for (auto& name : c.names)
        {
            files.add (folder.getChildFile (name));
            EXPECT_TRUE (files.getLast().replaceWithText ("held"));
        }

        int calls = 0;
        juce::StringArray errors;
        p.files().importFiles (files, -1, 0, [&] (juce::StringArray e) { ++calls; errors = e; });

        // The job stands still inside the reader of file i, so text and progress can be read
        // without a race. Progress counts the files already done: with two files it is 0, then
        // 0.5. Releasing before the checks would let the job run on to the next status.
        for (int i = 0; i < files.size(); ++i)
        {
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return p.getJobStatus() == c.statuses[i]; }, 30000))
                << "seen: " << p.getJobStatus();
            EXPECT_FLOAT_EQ (p.getJobProgress(), (float) i / (float) files.size());
            ++held->released;
        }

        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls == 1; }, 30000));
        EXPECT_EQ (errors.size(), files.size()) << "a held file is no audio";
        EXPECT_TRUE (p.getJobStatus().isEmpty());
        EXPECT_EQ (p.getJobProgress(), -1.0f);
    }
}

TEST_F (ProjectImport, NamesAreNeverReadByAShell)
{
    const auto marker = juce::File::getCurrentWorkingDirectory().getChildFile ("quillory_pwned");
    // Quotes, a semicolon, both forms of command substitution and a trailing space, but no slash,
    // so it is still one file name. If a shell expanded it, touch would leave a file in its
    // working folder, which is why two folders are searched below.
    const juce::String odd = "it's \"take\" 1; $(touch quillory_pwned) & `touch quillory_pwned` ";

    const auto audio = wav (odd + ".wav", 4800);
    const auto film = folder.getChildFile (odd + "film.mp4");
    ASSERT_TRUE (test::makeTestVideo (film, 1.0, 2));

    const auto errors = importAndWait ({ audio, film }, trackIdAt (0), 0);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    ASSERT_EQ (p.session().tracks[0].clips.size(), 1u);
    ASSERT_EQ (p.session().tracks[1].clips.size(), 1u);
    EXPECT_EQ (p.session().tracks[0].clips[0].asset->name, odd);
    EXPECT_EQ (p.session().tracks[1].clips[0].asset->name, odd + "film");
    // The film's audio lasts about one second, 48000 samples at the project's rate. The tolerance
    // is there because encoded audio need not end on the exact sample.
    EXPECT_NEAR (p.session().tracks[1].clips[0].length, 48000, 2048);
    EXPECT_FALSE (marker.exists());
    EXPECT_FALSE (folder.getChildFile ("quillory_pwned").exists());
}
