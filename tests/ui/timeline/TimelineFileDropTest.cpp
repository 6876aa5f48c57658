// Files dropped on the timeline: WAV files written by the test become clips through the
// project's import, a video and a cue list go to their callbacks.

#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "support/TimelineFixture.h"

using namespace vesk;

namespace
{
// Drives the view's file drop entry points and checks where the files end up: audio as clips in
// the project's session, a video or a cue list in the two vectors filled by the callbacks set in
// the constructor. drop() hands the paths to the view and then runs the message loop until the
// project has no pending jobs, so a test can read the session right after it. Tests that need real
// audio first write it with wav(); the videos, cue lists and notes are bare paths.
struct TimelineFileDrop : test::TimelineFixture
{
    std::vector<juce::File> videos, cueLists;

    TimelineFileDrop()
    {
        setAction (&TimelineView::Actions::videoDropped, [this] (const juce::File& f) { videos.push_back (f); });
        setAction (&TimelineView::Actions::cueListDropped, [this] (const juce::File& f) { cueLists.push_back (f); });
    }

    // The 24000 samples at 48 kHz last half a second, so two drops a few seconds apart on one
    // track do not overlap.
    juce::String wav (const juce::String& name)
    {
        const auto file = test::scratchFolder().getChildFile (name + ".wav");
        test::writeAudioFile (file, 48000.0, 1, 24000, test::sine (330.0, 48000.0), 24);
        return file.getFullPathName();
    }

    // Import finishes in background jobs, so without the wait the checks would look at tracks
    // still lacking their clips. Running out of the 30 s marks the test failed but lets it go on.
    void drop (const juce::StringArray& files, int x, int y)
    {
        view->filesDropped (files, x, y);
        EXPECT_TRUE (test::runMessageLoopUntil ([this] { return project->getPendingJobs() == 0; }, 30000));
    }

    /** Names of the clips of each track, in track order. */
    std::vector<juce::StringArray> clipNames()
    {
        // A track without clips still gets an empty entry, which keeps the indices equal to the
        // track indices. Each clip must have an asset, since its name is read through it.
        std::vector<juce::StringArray> names;
        for (auto& t : project->session().tracks)
        {
            names.emplace_back();
            for (auto& c : t.clips)
                names.back().add (c.asset->name);
        }
        return names;
    }
};
} // namespace

TEST_F (TimelineFileDrop, InterestFollowsVideoAudioAndCueLists)
{
    struct Case { const char* file; bool withCueLists, interested; };
    const Case cases[] = {
        { "/tmp/film.MOV", true, true }, { "/tmp/voce.wav", true, true }, { "/tmp/voce.flac", false, true },
        { "/tmp/cue.csv", true, true },  { "/tmp/cue.csv", false, false }, { "/tmp/cue.vtt", true, true },
        { "/tmp/nota.pdf", true, false }, { "/tmp/senzaestensione", true, false },
    };
    for (auto& c : cases)
    {
        // The same cue.csv is wanted with the callback set and refused without it; setting it
        // again below lets the next case start from the full set.
        if (! c.withCueLists)
            setAction (&TimelineView::Actions::cueListDropped, nullptr);
        EXPECT_EQ (view->isInterestedInFileDrag ({ c.file }), c.interested) << c.file;
        setAction (&TimelineView::Actions::cueListDropped, [this] (const juce::File& f) { cueLists.push_back (f); });
    }
    // One file the timeline can take is enough for the whole list, though nota.pdf alone was
    // refused above.
    EXPECT_TRUE (view->isInterestedInFileDrag ({ "/tmp/nota.pdf", "/tmp/voce.aif" }));

    view->fileDragEnter ({ "/tmp/voce.wav" }, 400, 100);
    EXPECT_TRUE (TimelineView::TestSeam::fileDragOver (*view));
    view->fileDragExit ({ "/tmp/voce.wav" });
    EXPECT_FALSE (TimelineView::TestSeam::fileDragOver (*view));
}

TEST_F (TimelineFileDrop, AVideoWinsOverEverythingElse)
{
    // drop() does not go through fileDragEnter, so the flag is raised by hand to see that the drop
    // itself lowers it.
    TimelineView::TestSeam::fileDragOver (*view) = true;
    drop ({ wav ("uno"), "/tmp/film.mp4", wav ("due"), "/tmp/altro.mkv" }, 500, 100);
    ASSERT_EQ (videos.size(), 1u);
    EXPECT_EQ (videos[0].getFileName(), "film.mp4");
    EXPECT_FALSE (TimelineView::TestSeam::fileDragOver (*view));
    // A content end of 0 shows that neither WAV became a clip, even the one listed before the
    // video.
    EXPECT_EQ (project->contentEndSample(), 0);
}

TEST_F (TimelineFileDrop, AudioBeforeCueListsAndCueListsAlone)
{
    const auto x = (int) view->sampleToX (48000.0 * 2);
    const auto y = view->trackTop (0) + 10;
    drop ({ wav ("battuta"), "/tmp/cue.csv" }, x, y);
    EXPECT_TRUE (cueLists.empty());
    ASSERT_EQ (track (0).clips.size(), 1u);
    // Compared with the time of the whole pixel x, not with 96000, because the cast to int may cut
    // a fraction of a pixel.
    EXPECT_EQ (track (0).clips[0].start, view->sampleAtX (x));

    // The PDF is passed over and the first cue list in the order of the drop is handed on, once:
    // cue.srt and not cue.csv.
    drop ({ "/tmp/nota.pdf", "/tmp/cue.srt", "/tmp/cue.csv" }, x, y);
    ASSERT_EQ (cueLists.size(), 1u);
    EXPECT_EQ (cueLists[0].getFileName(), "cue.srt");

    setAction (&TimelineView::Actions::cueListDropped, nullptr);
    setAction (&TimelineView::Actions::videoDropped, nullptr);
    drop ({ "/tmp/cue.csv", "/tmp/film.mp4" }, x, y);   // nothing takes them
    EXPECT_EQ (track (0).clips.size(), 1u);
    EXPECT_EQ (project->session().tracks.size(), 4u);
}

TEST_F (TimelineFileDrop, FilesLandOnTheRowAndTheRowsBelow)
{
    const juce::StringArray files { wav ("a"), wav ("b"), wav ("c") };

    // On the second of four tracks: tracks 2, 3 and 4 at the drop time
    const auto x = (int) view->sampleToX (48000.0 * 3);
    drop (files, x, view->trackTop (1) + 30);
    auto names = clipNames();
    ASSERT_EQ (names.size(), 4u);
    EXPECT_EQ (names[0], juce::StringArray());
    EXPECT_EQ (names[1], juce::StringArray ("a"));
    EXPECT_EQ (names[2], juce::StringArray ("b"));
    EXPECT_EQ (names[3], juce::StringArray ("c"));
    EXPECT_EQ (track (2).clips[0].start, view->sampleAtX (x));

    // On the last track: two new tracks
    drop (files, x + 200, view->trackTop (3) + 30);
    names = clipNames();
    ASSERT_EQ (names.size(), 6u);
    // The second drop is 200 px further right, 96000 samples or 2 s at 480 samples per pixel, so
    // "a" follows the "c" left there by the first drop.
    EXPECT_EQ (names[3], juce::StringArray ({ "c", "a" }));
    EXPECT_EQ (names[4], juce::StringArray ("b"));
    EXPECT_EQ (names[5], juce::StringArray ("c"));

    // Below the last track, or left of time 0: a new track for each file, at 0 at the least
    drop ({ files[0], files[1] }, 200, view->trackTop (6) + 20);
    names = clipNames();
    ASSERT_EQ (names.size(), 8u);
    EXPECT_EQ (names[6], juce::StringArray ("a"));
    EXPECT_EQ (names[7], juce::StringArray ("b"));
    // x = 200 lies 64 px left of the lanes, which start at 264; that would be sample -30720, and
    // the clip is held at 0.
    EXPECT_EQ (track (6).clips[0].start, 0);
}

TEST_F (TimelineFileDrop, ImportErrorsShowInOneWarning)
{
    QUILLORY_REQUIRE_DISPLAY()

    const auto broken = test::scratchFolder().getChildFile ("rotto.wav");
    // Plain text under a .wav name passes the check on the extension and fails when it is read as
    // audio.
    ASSERT_TRUE (broken.replaceWithText ("non e' audio"));
    drop ({ broken.getFullPathName(), wav ("buono") }, 400, view->trackTop (0) + 10);
    // The broken file does not stop the import of the good one dropped with it.
    EXPECT_EQ (track (0).clips.size(), 1u);

    juce::AlertWindow* box = nullptr;
    // The box may not be up yet when drop() returns, so the search through the top level windows
    // is repeated while messages run.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                box = alert;
        return box != nullptr;
    }, 30000));

    EXPECT_EQ (box->getName(), "Importazione");
    EXPECT_TRUE (box->getDescription().contains ("rotto.wav")) << box->getDescription();
    EXPECT_FALSE (box->getDescription().contains ("buono"));
    // JUCE completes the end of a modal state through a message, so the posted messages are run
    // before the test leaves.
    box->exitModalState (0);
    ASSERT_TRUE (test::runPostedMessageChain());
}
