// The video pane in the real main component (no audio server): the session's video reaches
// the viewer, the VIDEO button and the layout, the offset and time code through the project,
// detaching, full screen and docking, the cut detection of the Marker menu, the picture's
// time inside a playing loop.

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/CommandProbe.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/MainOnScreen.h"
#include "support/Pixels.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/adr/AdrPanel.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ToolbarLayout.h"

#include <gtest/gtest.h>

#include <optional>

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
    main.getProject().files().setVideo (file, [&] (juce::String text) {
        done = true;
        error = text;
    });
    if (! runMessageLoopUntil ([&] { return done; }, 120000))
        return false;
    EXPECT_TRUE (error.isEmpty()) << error;
    return runMessageLoopUntil ([&] { return main.getVideoPane().shownVideo() == main.getProject().session().video && main.getVideoPane().viewer.isVideoReady(); },
                               60000);
}

/** Left and right edge of the line drawn in the viewer's cue band (the pixels in the
    theme's text colour between the band's header line and its bar), -1 and -1 for none. */
juce::Range<int> lineInk (VideoViewer& viewer)
{
    const auto band = viewer.cueBandArea();
    const auto image = viewer.createComponentSnapshot (band);
    int left = -1, right = -1;
    for (int y = 6 + 16 + 4; y < band.getHeight() - 6 - 16; ++y)
        for (int x = 0; x < band.getWidth(); ++x)
            if (coloursNear (image.getPixelAt (x, y), theme::colourTable.text, 40))
            {
                left = left < 0 ? x : juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    return { left, right };
}

/** The Marker menu's item of a command, as the menu shows it now. */
std::optional<juce::PopupMenu::Item> markerMenuItem (MainComponent& main, int id)
{
    const auto menu = static_cast<juce::MenuBarModel&> (main).getMenuForIndex (4, "Marker");
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == id && it.getItem().commandManager != nullptr)
            return it.getItem();
    return std::nullopt;
}
} // namespace

TEST (MainVideo, DockedPaneVideoButtonOffsetAndTimecode)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;

    EXPECT_EQ (main.getToolbar().controlIn (ToolbarLayout::video), &main.getVideoPane().videoButton);
    EXPECT_TRUE (main.getVideoPane().videoButton.getToggleState());
    EXPECT_FALSE (main.getVideoPane().viewer.isVisible()) << "no room for a pane without a video";

    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));
    EXPECT_TRUE (main.getVideoPane().viewer.isVisible());
    EXPECT_EQ (main.getVideoPane().viewer.getParentComponent(), &main);
    EXPECT_EQ (main.getVideoPane().viewer.getWidth(), 504) << "0.36 of 1400";
    EXPECT_EQ (main.getVideoPane().viewer.getRight(), 1400);
    EXPECT_EQ (main.getVideoPane().viewer.getY(), ToolbarLayout::height);
    EXPECT_EQ (main.getVideoPane().viewer.getBottom(), main.getMixerPane().panelResizer.getY()) << "down to the mixer's splitter";

    main.getVideoPane().videoButton.triggerClick();
    runMessageLoopUntil ([&] { return ! main.getVideoPane().viewer.isVisible(); }, 2000);
    EXPECT_FALSE (main.getVideoPane().isShown());
    EXPECT_FALSE (main.getVideoPane().viewer.isVisible());
    main.getVideoPane().videoButton.triggerClick();
    runMessageLoopUntil ([&] { return main.getVideoPane().viewer.isVisible(); }, 2000);
    EXPECT_TRUE (main.getVideoPane().viewer.isVisible());

    // The offset goes to the project, and the field follows it.
    main.getVideoPane().viewer.msLaterButton.triggerClick();
    runMessageLoopUntil ([&] { return main.getProject().session().video->offset.load() > 0.0; }, 2000);
    EXPECT_NEAR (main.getProject().session().video->offset.load(), 0.001, 1.0e-9);
    EXPECT_TRUE (main.getProject().isModified());
    main.getProject().files().setVideoOffset (-0.25);
    runMessageLoopUntil ([&] { return main.getVideoPane().viewer.offsetField.getText() == "-250 ms"; }, 2000);
    EXPECT_EQ (main.getVideoPane().viewer.offsetField.getText(), "-250 ms");

    // Session time code: the play position plus the session's start, in its format.
    test::setSetting (main.getProject(), &SessionSettings::tcStart, 3600.0);
    main.getEngine().transport.locate ((juce::int64) (12.0 * main.getProject().getSampleRate()));
    main.getVideoPane().updateTime();
    EXPECT_EQ (main.getVideoPane().viewer.timecodeText(), "01:00:12:00");
    runMessageLoopUntil ([&] { return std::abs (main.getVideoPane().viewer.framePlayer().shownPts - 9.96) < 1.0e-6; }, 60000);
    EXPECT_NEAR (main.getVideoPane().viewer.framePlayer().shownPts, 9.96, 1.0e-6) << "12.25 s of video is past the end: the last frame";
}

TEST (MainVideo, InsideAPlayingLoopThePictureNeverGoesBeforeTheLoopsStart)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));
    auto& transport = main.getEngine().transport;
    const auto sr = (juce::int64) main.getProject().getSampleRate();
    AudioEngine::TestSeam::setOutputLatency (main.getEngine(), 480);   // 10 ms heard later

    // Just after the jump back what is heard lies a latency earlier, which the loop never
    // plays: the picture's time stays at the loop's start.
    const struct { const char* name; bool looping; juce::int64 position; const char* timecode; } cases[] = {
        { "just after the loop's start", true, 4 * sr + 100, "00:00:04:00" },
        { "further in, heard a latency earlier", true, 4 * sr + 4080, "00:00:04:01" },
        { "past the loop", true, 7 * sr + 100, "00:00:06:24" },
        { "no loop", false, 4 * sr + 100, "00:00:03:24" },
    };
    transport.play();   // no device runs here: the test places the play position
    for (auto& c : cases)
    {
        transport.setLoop (4 * sr, 6 * sr, c.looping);
        transport.locate (c.position);
        main.getVideoPane().updateTime();
        EXPECT_EQ (main.getVideoPane().viewer.timecodeText(), c.timecode) << c.name;
    }
    transport.stop();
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

    main.getEngine().transport.locate ((juce::int64) (4.0 * main.getProject().getSampleRate()));
    main.getVideoPane().updateTime();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return std::abs (main.getVideoPane().viewer.framePlayer().shownPts - 4.0) < 1.0e-6; }, 60000));

    // An undo copy or a reload gives another record of the same file.
    fieldsOf (main.getProject()).session.video = std::make_shared<VideoAsset> (*main.getProject().session().video);
    main.getProject().sendChangeMessage();
    runMessageLoopUntil ([&] { return main.getVideoPane().shownVideo() == main.getProject().session().video; }, 2000);
    ASSERT_EQ (main.getVideoPane().shownVideo(), main.getProject().session().video);
    EXPECT_TRUE (main.getVideoPane().viewer.isVideoReady()) << "no new load";
    EXPECT_NEAR (main.getVideoPane().viewer.framePlayer().shownPts, 4.0, 1.0e-6) << "the picture stays";

    // While the transport plays, a new film plays as soon as it is ready.
    main.getEngine().transport.locate ((juce::int64) (1.0 * main.getProject().getSampleRate()));
    main.getEngine().transport.play();
    main.getVideoPane().updateTime();
    ASSERT_TRUE (attach (main, secondFilm));
    main.getVideoPane().updateTime();
    const double before = main.getVideoPane().viewer.framePlayer().getPosition();
    // No device runs here: the test moves the play position as a running transport would,
    // and the main timer hands it to the picture.
    for (int step = 0; step < 15; ++step)
    {
        main.getEngine().transport.locate (main.getEngine().transport.pendingLocate() + (juce::int64) (0.02 * main.getProject().getSampleRate()));
        runMessageLoopFor (20);   // playback's own pace, by design
    }
    runMessageLoopUntil ([&] { return main.getVideoPane().viewer.framePlayer().getPosition() - before > 0.2; }, 10000);
    EXPECT_GT (main.getVideoPane().viewer.framePlayer().getPosition() - before, 0.2) << "the new film plays";
    main.getEngine().transport.stop();
}

TEST (MainVideo, DetachFullScreenAndDock)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    main.getVideoPane().viewer.onToggleFullScreen();
    EXPECT_EQ (main.getVideoPane().window.get(), nullptr) << "full screen does nothing without a video";

    ASSERT_TRUE (attach (main, makeFilm ("film6.mp4", 6.0)));

    main.getVideoPane().viewer.detachButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getVideoPane().window.get() != nullptr; }, 30000));
    EXPECT_EQ (main.getVideoPane().window->getContentComponent(), &main.getVideoPane().viewer);
    EXPECT_EQ (main.getVideoPane().window->getName(), "Video - Quillory");
    EXPECT_TRUE (main.getVideoPane().window->isAlwaysOnTop());
    EXPECT_TRUE (main.getVideoPane().viewer.isDetached());
    EXPECT_EQ (main.getVideoPane().viewer.detachButton.getButtonText(), "AGGANCIA");
    main.getVideoPane().setDetached (true);   // twice: nothing more
    EXPECT_EQ (main.getVideoPane().window->getContentComponent(), &main.getVideoPane().viewer);

    main.getVideoPane().window->setFullScreen (true);
    EXPECT_TRUE (main.getVideoPane().window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (main.getVideoPane().window->isFullScreen());
    EXPECT_FALSE (main.getVideoPane().window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)))
        << "Escape out of full screen is left to others";

    main.getVideoPane().window->closeButtonPressed();
    EXPECT_EQ (main.getVideoPane().window.get(), nullptr);
    EXPECT_EQ (main.getVideoPane().viewer.getParentComponent(), &main);
    EXPECT_EQ (main.getVideoPane().viewer.detachButton.getButtonText(), "STACCA");
    EXPECT_TRUE (main.getVideoPane().viewer.isVisible()) << "docked again in its place";
    EXPECT_EQ (main.getVideoPane().viewer.getRight(), 1400);

    // Full screen on a docked pane detaches first; the next call leaves full screen only.
    main.getVideoPane().viewer.onToggleFullScreen();
    ASSERT_NE (main.getVideoPane().window.get(), nullptr);
    EXPECT_TRUE (main.getVideoPane().window->isFullScreen());
    main.getVideoPane().viewer.onToggleFullScreen();
    ASSERT_NE (main.getVideoPane().window.get(), nullptr);
    EXPECT_FALSE (main.getVideoPane().window->isFullScreen());

    // Removing the video docks the pane and closes the window.
    main.getVideoPane().window->setFullScreen (true);
    main.getProject().files().removeVideo();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getVideoPane().window.get() == nullptr; }, 30000));
    EXPECT_EQ (main.getVideoPane().viewer.getParentComponent(), &main);
    EXPECT_FALSE (main.getVideoPane().viewer.isDetached());
    EXPECT_FALSE (main.getVideoPane().viewer.isVisible());
}

TEST (MainVideo, CutDetectionFromTheMarkerMenu)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    dialogs::TestSeam seam;

    auto item = markerMenuItem (main, CommandIds::detectVideoCuts);
    ASSERT_TRUE (item.has_value());
    EXPECT_EQ (item->text, "Rileva i tagli del video (marker)...");
    EXPECT_FALSE (item->isEnabled) << "greyed without a video";

    const auto film = scratchFolder().getChildFile ("colori.mp4");
    ASSERT_TRUE (makeColourVideo (film, { "black", "white", "blue", "yellow" }));
    ASSERT_TRUE (attach (main, film));
    main.getProject().files().setVideoOffset (2.0);
    item = markerMenuItem (main, CommandIds::detectVideoCuts);
    ASSERT_TRUE (item.has_value());
    EXPECT_TRUE (item->isEnabled);

    seam.fill = [] (const dialogs::Form&, dialogs::FormValues&) { return true; };
    juce::ApplicationCommandTarget::InvocationInfo info (item->itemID);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    ASSERT_TRUE (item->commandManager->invoke (info, false));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getContext().videoCuts.runningJob() != nullptr; }, 30000));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! seam.boxes.empty(); }, 60000));
    EXPECT_EQ (main.getContext().videoCuts.runningJob(), nullptr) << "the job is let go once its result is in";
    EXPECT_EQ (seam.forms.size(), 1u);
    EXPECT_TRUE (seam.boxes.back().message.startsWith ("Ho aggiunto 3 marker")) << seam.boxes.back().message;

    const auto& markers = main.getProject().session().markers;
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_EQ (markers[0].name, "Taglio 1");
    EXPECT_NEAR ((double) markers[0].pos, 4.0 * main.getProject().getSampleRate(), main.getProject().getSampleRate() / 25.0);
    EXPECT_EQ (markers[2].name, "Taglio 3");
}

TEST (MainVideo, ShowVideoAndTheOffsetStepsFromTheViewMenu)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& pane = main.getVideoPane();
    const auto vista = [&] (int id) { return commandItem (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (7, "Vista"), id); };

    // The offset steps have keys but no menu item.
    EXPECT_FALSE (vista (CommandIds::toggleVideo).isEnabled) << "greyed without a video";
    for (const int id : { (int) CommandIds::videoEarlier, (int) CommandIds::videoLater })
        EXPECT_FALSE (isActive (main, id)) << id << " inactive without a video";

    ASSERT_TRUE (attach (main, makeFilm ("film6.mp4", 6.0)));
    EXPECT_TRUE (vista (CommandIds::toggleVideo).isEnabled);
    for (const int id : { (int) CommandIds::videoEarlier, (int) CommandIds::videoLater })
        EXPECT_TRUE (isActive (main, id)) << id;
    EXPECT_EQ (vista (CommandIds::toggleVideo).text, "Mostra video");
    EXPECT_TRUE (vista (CommandIds::toggleVideo).isTicked);

    // "Mostra video" frees the viewer's column for the timeline and brings it back.
    ASSERT_TRUE (pane.viewer.isVisible());
    EXPECT_EQ (main.getTimeline().getRight(), pane.viewer.getX());
    ASSERT_TRUE (choose (vista (CommandIds::toggleVideo)));
    EXPECT_FALSE (pane.viewer.isVisible());
    EXPECT_FALSE (pane.videoButton.getToggleState());
    EXPECT_EQ (main.getTimeline().getRight(), main.getWidth());
    EXPECT_FALSE (vista (CommandIds::toggleVideo).isTicked);
    press (main, juce::KeyPress ('V', juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (pane.viewer.isVisible());
    EXPECT_TRUE (pane.videoButton.getToggleState());
    EXPECT_EQ (main.getTimeline().getRight(), pane.viewer.getX());

    // Two steps earlier by key; the label reads the offset at once.
    press (main, juce::KeyPress (','));
    press (main, juce::KeyPress (','));
    EXPECT_NEAR (main.getProject().session().video->offset.load(), -0.002, 1.0e-9);
    EXPECT_EQ (pane.viewer.offsetField.getText(), "-2 ms");
    press (main, juce::KeyPress ('.'));
    EXPECT_NEAR (main.getProject().session().video->offset.load(), -0.001, 1.0e-9);
    EXPECT_EQ (pane.viewer.offsetField.getText(), "-1 ms");

    // A nudge button held down repeats. The button asks the pointer itself whether it is
    // still over it, so the display's pointer is put there too, with the window moved left
    // to bring the button onto the screen whatever its width.
    main.setTopLeftPosition (-300, main.getY());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getScreenPosition().x == -300; }, 30000)) << "the window never moved left";
    ASSERT_TRUE (runPostedMessages()) << "what the move posted was never handled";
    auto& later = pane.viewer.msLaterButton;
    juce::Desktop::getInstance().setMousePosition (later.getScreenBounds().getCentre());
    SyntheticMouse mouse;
    mouse.moveTo (later, later.getLocalBounds().getCentre().toFloat());
    mouse.press();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.getProject().session().video->offset.load() > -0.0005; }, 30000))
        << "a step while the button is still held";
    mouse.release();
}

TEST (MainVideo, DraggingTheVideoLaneShowsTheOffsetInTheViewerAtOnce)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    ASSERT_TRUE (attach (main, makeFilm ("film6.mp4", 6.0)));
    auto& timeline = main.getTimeline();
    ASSERT_GT (timeline.videoLaneHeight(), 0);

    timeline.setSamplesPerPixel (480.0);

    // Straight to the view, without a turn of the message loop that would bring the
    // project's change message.
    const juce::Point<int> lane (juce::roundToInt (timeline.sampleToX (2.0 * main.getProject().getSampleRate())), TimelineView::rulerBottom + 30);
    timeline.mouseDown (leftMouseEvent (timeline, lane));
    timeline.mouseDrag (leftMouseEvent (timeline, lane.translated (40, 0)));
    const double offset = main.getProject().session().video->offset.load();
    EXPECT_NEAR (offset, 0.4, 1.0e-9) << "40 px of 10 ms, whole frames";
    EXPECT_EQ (main.getVideoPane().viewer.offsetField.getText(), "+400 ms") << "during the drag";
    timeline.mouseUp (leftMouseEvent (timeline, lane.translated (40, 0)));
}

TEST (MainVideoPlayback, DetachingAPlayingVideoKeepsThePicturePlaying)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& pane = main.getVideoPane();
    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));
    const auto vista = [&] { return commandItem (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (7, "Vista"), CommandIds::toggleVideoDetached); };

    auto& transport = main.getEngine().transport;
    const auto sr = main.getProject().getSampleRate();
    transport.locate ((juce::int64) (1.0 * sr));
    transport.play();
    // No device runs here: the test moves the play position as a running transport would,
    // and the main timer hands it to the picture.
    const auto run = [&] (int steps) {
        for (int step = 0; step < steps; ++step)
        {
            transport.locate (transport.pendingLocate() + (juce::int64) (0.02 * sr));
            runMessageLoopFor (20);   // playback's own pace, by design
        }
    };
    run (10);

    EXPECT_EQ (vista().text, "Stacca la finestra video");
    ASSERT_TRUE (choose (vista()));
    ASSERT_NE (pane.window.get(), nullptr);
    EXPECT_EQ (pane.window->getContentComponent(), &pane.viewer);
    EXPECT_TRUE (pane.window->isVisible());
    EXPECT_EQ (vista().text, "Aggancia la finestra video");
    EXPECT_TRUE (transport.isPlaying()) << "detaching leaves the transport alone";

    const double before = pane.viewer.framePlayer().getPosition();
    run (15);
    runMessageLoopUntil ([&] { return pane.viewer.framePlayer().getPosition() - before > 0.2; }, 10000);
    EXPECT_GT (pane.viewer.framePlayer().getPosition() - before, 0.2) << "the picture plays on in its window";

    ASSERT_TRUE (choose (vista()));
    EXPECT_EQ (pane.window.get(), nullptr);
    EXPECT_EQ (pane.viewer.getParentComponent(), &main);
    EXPECT_TRUE (pane.viewer.isVisible());
    const double docked = pane.viewer.framePlayer().getPosition();
    run (15);
    EXPECT_GT (pane.viewer.framePlayer().getPosition() - docked, 0.2) << "and again once docked";
    transport.stop();
}

TEST (MainVideo, TheLineOnThePictureFollowsTheCurrentCueWhileStopped)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    auto& viewer = main.getVideoPane().viewer;
    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));
    if (p.session().tracks.empty())
        p.tracks().addTrack();

    const auto addCue = [&p] (int number, double in, const char* dialogue) {
        AdrCue c;
        c.number = number;
        c.in = (juce::int64) (in * p.getSampleRate());
        c.out = (juce::int64) ((in + 2.0) * p.getSampleRate());
        c.character = "Anna";
        c.dialogue = dialogue;
        return p.cues().addCue (c);
    };
    // A short line and a long one: the ink of the line tells them apart.
    const int shortCue = addCue (1, 2.0, "Si'.");
    const int longCue = addCue (2, 6.0, "Dove sei stata ieri sera, e perche' non hai chiamato nessuno di noi?");
    p.selector().setCurrentCue (shortCue);
    main.getVideoPane().updateCueOverlay (main.getRecording().recordingCue());
    ASSERT_TRUE (viewer.showCueOverlay);
    ASSERT_FALSE (main.getEngine().transport.isPlaying());

    const auto showsShort = [&] { const auto ink = lineInk (viewer); return ink.getStart() >= 0 && ink.getLength() < 60; };
    const auto showsLong = [&] { return lineInk (viewer).getLength() > 250; };
    ASSERT_TRUE (showsShort()) << "ink " << lineInk (viewer).getStart() << ".." << lineInk (viewer).getEnd();

    // Chosen in the ZEV table.
    main.showAdrWindow();
    auto* panel = main.getToolWindows().adrPanel();
    ASSERT_NE (panel, nullptr);
    parts (*panel).table.selectRow (1);
    ASSERT_EQ (p.selection().currentCue, longCue);
    EXPECT_TRUE (runMessageLoopUntil (showsLong, 30000)) << "the long line after the choice in the ZEV table, ink "
                                                        << lineInk (viewer).getStart() << ".." << lineInk (viewer).getEnd();
    EXPECT_EQ (viewer.cueDialogue, p.cues().findCue (longCue)->dialogue);

    // The line edited, and the edit undone.
    p.cues().editCue (longCue, [] (AdrCue& c) { c.dialogue = "No."; });
    EXPECT_TRUE (runMessageLoopUntil (showsShort, 30000)) << "the edited line";
    p.undo();
    EXPECT_TRUE (runMessageLoopUntil (showsLong, 30000)) << "the line back after the undo";

    // A click on the timeline in the other cue moves the play head there and makes it current.
    auto& timeline = main.getTimeline();
    timeline.setSamplesPerPixel (480.0);
    const juce::Point<int> inShortCue (juce::roundToInt (timeline.sampleToX (3.0 * p.getSampleRate())), timeline.trackTop (0) + 10);
    timeline.mouseDown (leftMouseEvent (timeline, inShortCue));
    timeline.mouseUp (leftMouseEvent (timeline, inShortCue));
    ASSERT_EQ (p.selection().currentCue, shortCue);
    EXPECT_TRUE (runMessageLoopUntil (showsShort, 30000)) << "the short line after the click on the timeline";
    EXPECT_FALSE (main.getEngine().transport.isPlaying());

    // Nothing changed: the overlay is not pushed again.
    const auto before = main.getVideoPane().cueOverlaySignature();
    viewer.cueHeader = "?";
    runMessageLoopFor (150);   // time for the main timer's ticks, which must push nothing
    EXPECT_EQ (viewer.cueHeader, "?") << "pushed again with nothing changed";
    EXPECT_EQ (main.getVideoPane().cueOverlaySignature(), before);
}

TEST (MainVideo, DraggingTheMixerUpLeavesThePictureItsLeastHeight)
{
    const JackServerSwitch noServer ("quillory-no-server");
    MainOnScreen screen (1050);
    auto& main = *screen.main;
    auto& viewer = main.getVideoPane().viewer;
    auto& resizer = main.getMixerPane().panelResizer;
    ASSERT_TRUE (attach (main, makeFilm ("film10.mp4", 10.0)));
    AdrCue cue;
    cue.in = 48000;
    cue.out = 96000;
    cue.dialogue = "Andiamo via di qui";
    main.getProject().selector().setCurrentCue (main.getProject().cues().addCue (cue));
    main.getVideoPane().updateCueOverlay (main.getRecording().recordingCue());
    ASSERT_TRUE (viewer.showCueOverlay);
    const int mixerBefore = main.getMixerPane().height();

    // The height of the picture as painted, with its frame: from the first to the last row
    // of the viewer's middle column, between its header and its cue band, that differs from
    // the pane's background.
    const auto paintedPictureHeight = [&] {
        const auto image = viewer.createComponentSnapshot (viewer.getLocalBounds());
        const int x = viewer.pictureArea().getCentreX();
        int first = -1, last = -2;
        for (int y = VideoViewer::headerHeight; y < viewer.cueBandArea().getY(); ++y)
            if (! coloursNear (image.getPixelAt (x, y), theme::colourTable.bgDeep, 6))
            {
                first = first < 0 ? y : first;
                last = y;
            }
        return last - first + 1;
    };
    ASSERT_GE (paintedPictureHeight(), VideoViewer::leastPictureHeight) << "a picture before the drag";

    // 200 px up, by the mouse.
    SyntheticMouse mouse;
    const auto drag = [&] (float up) {
        const auto grip = resizer.getBounds().getCentre().toFloat();
        mouse.moveTo (main, grip);
        mouse.press();
        mouse.dragTo (main, grip.translated (0.0f, -up / 2));
        mouse.dragTo (main, grip.translated (0.0f, -up));
        mouse.release();
    };
    drag (200.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getMixerPane().height() > mixerBefore; }, 30000)) << "the mixer never grew";
    ASSERT_TRUE (runPostedMessages()) << "what the drag posted was never handled";

    EXPECT_GT (main.getMixerPane().height(), mixerBefore) << "the mixer grew";
    EXPECT_EQ (viewer.getBottom(), resizer.getY());
    EXPECT_GE (viewer.framePlayer().getHeight(), VideoViewer::leastPictureHeight);
    EXPECT_GE (paintedPictureHeight(), VideoViewer::leastPictureHeight) << "the picture after the drag";
    EXPECT_EQ (viewer.cueBandArea().getHeight(), juce::roundToInt (30 * 1.3 * 2) + 44) << "the whole cue band";

    // Without the docked picture the mixer takes its full 700 px.
    main.getVideoPane().videoButton.triggerClick();
    runMessageLoopUntil ([&] { return ! viewer.isVisible(); }, 2000);
    drag (400.0f);
    EXPECT_EQ (main.getMixerPane().height(), 700);
}
