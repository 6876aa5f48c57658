// The clip info line's window opened and closed by the command of a real main component
// (no JACK server) on the test display.

#include "model/Project.h"
#include "support/CommandProbe.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/main/MainComponent.h"
#include "ui/timeline/InfoLinePanel.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

// Takes the info line window of one real main component through its whole life: the command opens
// it, the same command closes it, the title bar's button closes it by a posted message, and the
// main component's end takes it along. Each way of closing leaves the slot empty, so the next call
// of the command opens a new window. The menu tick is checked beside the slot, as the two must
// agree.
TEST (MainInfoLine, CommandOpensTheWindowOnTopAndASecondCallClosesIt)
{
    QUILLORY_REQUIRE_DISPLAY()
    freshSettings();
    const JackServerSwitch noServer ("quillory-no-server");
    auto main = std::make_unique<MainComponent>();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main->setBounds (0, 0, 1200, 760);
    // A reference to the slot, not to the window in it, so the same name sees windows come and go.
    // It dies with the main component, so the last step reads a pointer of its own.
    auto& slot = main->getToolWindows().infoLine;
    auto& commands = main->getCommandManager();
    auto& project = main->getProject();
    project.tracks().addTrack();
    // The clip goes straight into the session; the counter moves on, so its id is not given out
    // twice.
    fieldsOf (project).session.tracks[0].clips.push_back (makeClip (fieldsOf (project).nextClipId++, wavAsset (main->getFormatManager(), "Marco_take1", 48000, 1), 0, 48000));
    project.selector().setSelectedClips ({ project.session().tracks[0].clips[0].id });

    EXPECT_FALSE (isTicked (*main, CommandIds::toggleInfoLine));
    commands.invokeDirectly (CommandIds::toggleInfoLine, false);
    ASSERT_NE (slot.get(), nullptr);
    // Valid only until the second call of the command empties the slot.
    auto& window = *slot.get();
    EXPECT_EQ (window.getName(), "Info clip (Info Line)");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (window.isResizable());
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    // A border resizer satisfies isResizable() as well as a corner one, so the children have to be
    // searched.
    for (auto* child : window.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr) << "no corner resizer";
    EXPECT_EQ (window.getBounds().getWidth(), 860);
    EXPECT_EQ (window.getBounds().getHeight(), 170);
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
    // Centres are halved in whole pixels, so one pixel of difference is allowed.
    EXPECT_LE (std::abs (window.getScreenBounds().getCentreX() - screen.getCentreX()), 1);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_NE (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_NE (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 150);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 260);
    auto* panel = dynamic_cast<InfoLinePanel*> (window.getContentComponent());
    ASSERT_NE (panel, nullptr);
    // Under a native title bar the content has no border inside the window, hence the full 860.
    EXPECT_EQ (panel->getBounds().getWidth(), 860);
    EXPECT_EQ (panel->titleLabel().getText(), "Marco_take1") << "the panel shows the main window's project";
    EXPECT_TRUE (isTicked (*main, CommandIds::toggleInfoLine));

    // The second call closes it.
    commands.invokeDirectly (CommandIds::toggleInfoLine, false);
    EXPECT_EQ (slot.get(), nullptr);
    EXPECT_FALSE (isTicked (*main, CommandIds::toggleInfoLine));

    // The title bar's close removes it once the posted message runs.
    commands.invokeDirectly (CommandIds::toggleInfoLine, false);
    ASSERT_NE (slot.get(), nullptr);
    slot->closeButtonPressed();
    EXPECT_NE (slot.get(), nullptr) << "not deleted inside the close button";
    ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
    EXPECT_EQ (slot.get(), nullptr);
    EXPECT_FALSE (isTicked (*main, CommandIds::toggleInfoLine));

    // Closing the main window with the info line open takes it along; its queued close
    // message finds nothing to do.
    commands.invokeDirectly (CommandIds::toggleInfoLine, false);
    // Turns null when the window is deleted, so it can still be asked once the slot is gone.
    juce::Component::SafePointer<InfoLineWindow> open (slot.get());
    // The close is queued before the main component goes, so its message runs with both already
    // destroyed.
    open->closeButtonPressed();
    main.reset();
    EXPECT_EQ (open, nullptr);
    EXPECT_TRUE (runPostedMessages()) << "the queued close message was never handled";
}
