// The video pane in the real main component (no audio server): the session's video reaches
// the viewer, the VIDEO button and the layout, the offset and time code through the project,
// detaching, full screen and docking.

#include "model/Project.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/MainOnScreen.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
juce::File makeFilm (const char* name, double seconds)
{
    auto file = scratchFolder().getChildFile (name);
    EXPECT_TRUE (makeTestVideo (file, seconds, 0));
    return file;
}

/** Attaches a video the way the program does and waits until the viewer shows it. */
bool attach (MainComponent& main, const juce::File& file)
{
    bool done = false;
    juce::String error;
    main.project->setVideo (file, [&] (juce::String text) {
        done = true;
        error = text;
    });
    if (! runMessageLoopUntil ([&] { return done; }, 120000))
        return false;
    EXPECT_TRUE (error.isEmpty()) << error;
    return runMessageLoopUntil ([&] { return main.shownVideo == main.project->session.video && main.viewer.isVideoReady(); },
                               60000);
}

} // namespace

TEST (MainVideo, DockedPaneVideoButtonOffsetAndTimecode)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;

    EXPECT_EQ (main.toolbarControls[ToolbarLayout::video], &main.videoButton);
    EXPECT_TRUE (main.videoButton.getToggleState());
    EXPECT_FALSE (main.viewer.isVisible()) << "no room for a pane without a video";

    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));
    EXPECT_TRUE (main.viewer.isVisible());
    EXPECT_EQ (main.viewer.getParentComponent(), &main);
    EXPECT_EQ (main.viewer.getWidth(), 504) << "0.36 of 1400";
    EXPECT_EQ (main.viewer.getRight(), 1400);
    EXPECT_EQ (main.viewer.getY(), ToolbarLayout::height);
    EXPECT_EQ (main.viewer.getBottom(), main.panelResizer.getY()) << "down to the mixer's splitter";

    main.videoButton.triggerClick();
    runMessageLoopUntil ([&] { return ! main.viewer.isVisible(); }, 2000);
    EXPECT_FALSE (main.videoShown);
    EXPECT_FALSE (main.viewer.isVisible());
    main.videoButton.triggerClick();
    runMessageLoopUntil ([&] { return main.viewer.isVisible(); }, 2000);
    EXPECT_TRUE (main.viewer.isVisible());

    // The offset goes to the project, and the field follows it.
    main.viewer.msLaterButton.triggerClick();
    runMessageLoopUntil ([&] { return main.project->session.video->offset.load() > 0.0; }, 2000);
    EXPECT_NEAR (main.project->session.video->offset.load(), 0.001, 1.0e-9);
    EXPECT_TRUE (main.project->modified);
    main.project->setVideoOffset (-0.25);
    runMessageLoopUntil ([&] { return main.viewer.offsetField.getText() == "-250 ms"; }, 2000);
    EXPECT_EQ (main.viewer.offsetField.getText(), "-250 ms");

    // Session time code: the play position plus the session's start, in its format.
    main.project->tcStart = 3600.0;
    main.engine.transport.locate ((juce::int64) (12.0 * main.project->sampleRate));
    main.updateVideoTime();
    EXPECT_EQ (main.viewer.timecodeText(), "01:00:12:00");
    runMessageLoopUntil ([&] { return std::abs (main.viewer.framePlayer().shownPts - 9.96) < 1.0e-6; }, 60000);
    EXPECT_NEAR (main.viewer.framePlayer().shownPts, 9.96, 1.0e-6) << "12.25 s of video is past the end: the last frame";
}

TEST (MainVideoPlayback, SameVideoKeepsItsPlayerAndANewOneWhilePlayingPlays)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    // Made before anything plays: a decoder's ffmpeg started meanwhile would inherit the
    // maker's output pipe and hold it open.
    const auto secondFilm = makeFilm ("film6.mp4", 6.0);
    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));

    main.engine.transport.locate ((juce::int64) (4.0 * main.project->sampleRate));
    main.updateVideoTime();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return std::abs (main.viewer.framePlayer().shownPts - 4.0) < 1.0e-6; }, 60000));

    // An undo copy or a reload gives another record of the same file.
    main.project->session.video = std::make_shared<VideoAsset> (*main.project->session.video);
    main.project->sendChangeMessage();
    runMessageLoopUntil ([&] { return main.shownVideo == main.project->session.video; }, 2000);
    ASSERT_EQ (main.shownVideo, main.project->session.video);
    EXPECT_TRUE (main.viewer.isVideoReady()) << "no new load";
    EXPECT_NEAR (main.viewer.framePlayer().shownPts, 4.0, 1.0e-6) << "the picture stays";

    // While the transport plays, a new film plays as soon as it is ready.
    main.engine.transport.locate ((juce::int64) (1.0 * main.project->sampleRate));
    main.engine.transport.play();
    main.updateVideoTime();
    ASSERT_TRUE (attach (main, secondFilm));
    main.updateVideoTime();
    const double before = main.viewer.framePlayer().getPosition();
    // No device runs here: the test moves the play position as a running transport would,
    // and the main timer hands it to the picture.
    for (int step = 0; step < 15; ++step)
    {
        main.engine.transport.locate (main.engine.transport.pendingLocate() + (juce::int64) (0.02 * main.project->sampleRate));
        runMessageLoopFor (20);
    }
    EXPECT_GT (main.viewer.framePlayer().getPosition() - before, 0.2) << "the new film plays";
    main.engine.transport.stop();
}

TEST (MainVideo, DetachFullScreenAndDock)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    main.viewer.onToggleFullScreen();
    EXPECT_EQ (main.videoWindow, nullptr) << "full screen does nothing without a video";

    ASSERT_TRUE (attach (main, makeFilm ("film6.mp4", 6.0)));

    main.viewer.detachButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.videoWindow != nullptr; }, 2000));
    EXPECT_EQ (main.videoWindow->getContentComponent(), &main.viewer);
    EXPECT_EQ (main.videoWindow->getName(), "Video - Quillory");
    EXPECT_TRUE (main.videoWindow->isAlwaysOnTop());
    EXPECT_TRUE (main.viewer.isDetached());
    EXPECT_EQ (main.viewer.detachButton.getButtonText(), "AGGANCIA");
    main.setViewerDetached (true);   // twice: nothing more
    EXPECT_EQ (main.videoWindow->getContentComponent(), &main.viewer);

    main.videoWindow->setFullScreen (true);
    EXPECT_TRUE (main.videoWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (main.videoWindow->isFullScreen());
    EXPECT_FALSE (main.videoWindow->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)))
        << "Escape out of full screen is left to others";

    main.videoWindow->closeButtonPressed();
    EXPECT_EQ (main.videoWindow, nullptr);
    EXPECT_EQ (main.viewer.getParentComponent(), &main);
    EXPECT_EQ (main.viewer.detachButton.getButtonText(), "STACCA");
    EXPECT_TRUE (main.viewer.isVisible()) << "docked again in its place";
    EXPECT_EQ (main.viewer.getRight(), 1400);

    // Full screen on a docked pane detaches first; the next call leaves full screen only.
    main.viewer.onToggleFullScreen();
    ASSERT_NE (main.videoWindow, nullptr);
    EXPECT_TRUE (main.videoWindow->isFullScreen());
    main.viewer.onToggleFullScreen();
    ASSERT_NE (main.videoWindow, nullptr);
    EXPECT_FALSE (main.videoWindow->isFullScreen());

    // Removing the video docks the pane and closes the window.
    main.videoWindow->setFullScreen (true);
    main.project->removeVideo();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.videoWindow == nullptr; }, 2000));
    EXPECT_EQ (main.viewer.getParentComponent(), &main);
    EXPECT_FALSE (main.viewer.isDetached());
    EXPECT_FALSE (main.viewer.isVisible());
}
