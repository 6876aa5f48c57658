// The edit bar in the main window: where it sits, how it and the timeline keep each other
// in step, its command buttons through the real command manager, and Return and Escape on a
// pending Time Warp edit.

#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Finds the bar's own button by command id, so a click on it takes the same path as a user's. An
// id with no button throws, which ends the test there instead of handing back a null. The
// reference is to a button the bar holds, so use it only while `main` lives.
juce::TextButton& commandButton (MainComponent& main, int id)
{
    for (auto& entry : main.getEditBar().commandButtons)
        if (entry.commandId == id)
            return *entry.button;
    throw std::logic_error ("no button");
}

ToolButton& toolButton (MainComponent& main, Tool tool)
{
    for (auto& button : main.getEditBar().toolButtons)
        if (button->tool == tool)
            return *button;
    throw std::logic_error ("no tool");
}

/** A main component without an audio server, on the desktop, started as after a first run. */
struct MainEditBar : ::testing::Test
{
    MainEditBar()
    {
        // JUCE counts a component as showing only when it is visible and its top-level parent has
        // a native window, so both calls are needed.
        main.addToDesktop (0);
        main.setVisible (true);
    }

    // Members are built in declaration order: the settings are cleared and the server name is
    // switched before `main` is constructed. Keep `main` last. The comma expression turns the call
    // into a value that can initialise a member.
    const bool settingsCleared = (freshSettings(), true);
    const JackServerSwitch noServer { "quillory-no-server" };
    MainComponent main;
};
} // namespace

TEST_F (MainEditBar, SitsAboveTheTimelineAndFollowsIt)
{
    main.setSize (1600, 900);

    auto& bar = main.getEditBar();
    auto& timeline = main.getTimeline();
    EXPECT_EQ (bar.getY(), 74);
    EXPECT_EQ (bar.getHeight(), 40);
    EXPECT_EQ (timeline.getY(), bar.getBottom());
    EXPECT_EQ (bar.getX(), timeline.getX());
    EXPECT_EQ (bar.getWidth(), timeline.getWidth());

    // Zoom both ways.
    timeline.setSamplesPerPixel (0.05);
    // The slider runs against samples per pixel: 0.05, the closest zoom here, reads 1.0, and 0.0
    // gives 100000.
    EXPECT_NEAR (bar.zoomSlider.getValue(), 1.0, 1e-9);
    // A synchronous notification runs the slider's listeners inside this call, so the timeline can
    // be checked on the next line without running the message loop.
    bar.zoomSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (timeline), 100000.0, 1e-6);

    // Tools both ways; the menu's tick follows.
    timeline.setTool (Tool::comp);
    EXPECT_TRUE (toolButton (main, Tool::comp).getToggleState());
    EXPECT_FALSE (toolButton (main, Tool::select).getToggleState());
    EXPECT_TRUE (isTicked (main, CommandIds::toolComp));
    // JUCE posts the click of triggerClick() as a message, so the result has to be waited for.
    toolButton (main, Tool::blade).triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return TimelineView::TestSeam::tool (timeline) == Tool::blade; }, 30000));

    // Heights: the slider sets every track; a project change shows the average.
    main.getProject().tracks().addTrack();
    main.getProject().tracks().addTrack();
    bar.heightSlider.setValue (150.0, juce::sendNotificationSync);
    for (auto& track : main.getProject().session().tracks)
        EXPECT_EQ (track.live->view.height.load(), 150);
    // This write goes past the slider and sends no notice, hence the change message after it. The
    // expected value is the timeline's own average, so it holds for any number of tracks.
    fieldsOf (main.getProject()).session.tracks[0].live->view.height = 50;
    main.getProject().sendSynchronousChangeMessage();
    EXPECT_EQ ((int) bar.heightSlider.getValue(), timeline.averageTrackHeight());
}

TEST_F (MainEditBar, CommandButtonsInvokeTheirCommands)
{
    auto& project = main.getProject();
    project.tracks().addTrack();

    auto silence = std::make_shared<Asset>();
    silence->buffer.setSize (1, 96000);
    // setSize() does not promise zeroed samples, so the silence is written explicitly.
    silence->buffer.clear();
    Clip clip;
    // Taking the id from the project's counter moves the counter on, so the next id drawn from it
    // differs from this clip's.
    clip.id = fieldsOf (project).nextClipId++;
    clip.asset = silence;
    clip.length = 96000;
    fieldsOf (project).session.tracks[0].clips.push_back (clip);
    project.commit();

    // The playhead lies inside the 96000-sample clip, so the split leaves a first piece of 12300
    // samples.
    main.getEngine().transport.locate (12300);
    commandButton (main, CommandIds::splitAtPlayhead).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return project.session().tracks[0].clips.size() == 2; }, 30000));
    EXPECT_EQ (project.session().tracks[0].clips[0].length, 12300);

    auto& mode = commandButton (main, CommandIds::cycleEditMode);
    EXPECT_EQ (mode.getButtonText(), "NORMALE");
    mode.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return project.selection().editMode == editRipple; }, 30000));
    EXPECT_EQ (mode.getButtonText(), "RIPPLE");
}

TEST_F (MainEditBar, ReturnAndEscapeEndAPendingWarp)
{
    auto& timeline = main.getTimeline();

    EXPECT_FALSE (isActive (main, CommandIds::timeWarpApply));
    // The first key empties the pending edit, so each pass sets it up again. The checks cover what
    // both keys share: clip id back to 0 and no anchors left.
    for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        timeline.setTool (Tool::timeWarp);
        // The test adds no clip 77; a non-zero id with an anchor is enough to make the edit
        // pending.
        TimelineView::TestSeam::warpClipId (timeline) = 77;
        TimelineView::TestSeam::warpAnchors (timeline) = { { 48000, 48000 } };
        // The seam writes the timeline's fields directly, so the command manager is told by hand
        // that command states may have changed.
        main.getCommandManager().commandStatusChanged();
        EXPECT_TRUE (isActive (main, CommandIds::timeWarpApply));
        press (main, juce::KeyPress (key));
        EXPECT_EQ (TimelineView::TestSeam::warpClipId (timeline), 0) << key;
        EXPECT_TRUE (TimelineView::TestSeam::warpAnchors (timeline).empty()) << key;
    }
}
