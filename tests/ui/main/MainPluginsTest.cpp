// The main window's add-effect commands and its input meter.

#include "base/Settings.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/fx/PluginBrowser.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Finds the dialog by its title among the top-level windows. Null means either that no such dialog
// is open or that its content is no PluginBrowser, and the test below uses it as the sign that the
// dialog has closed.
PluginBrowser* openBrowser()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == "Aggiungi effetto o plug-in")
                return dynamic_cast<PluginBrowser*> (dialog->getContentComponent());
    return nullptr;
}

// Asks the command target directly for the command's current state. The info starts with no flags
// set, so a command counts as active unless getCommandInfo() marks it disabled.
bool isActive (MainComponent& main, int id)
{
    juce::ApplicationCommandInfo info (id);
    static_cast<juce::ApplicationCommandTarget&> (main).getCommandInfo (id, info);
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}
} // namespace

// Return goes to the focused window, so this suite runs alone.
TEST (MainPluginsKeys, TheCommandsOpenTheDialogForTheCurrentTrackOrTheMaster)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    auto& project = main.getProject();

    project.selector().setCurrentTrack (-1);
    EXPECT_FALSE (isActive (main, CommandIds::addTrackPlugin)) << "no current track";
    // perform() is called straight on the target, past the command manager's check for disabled
    // commands, so the command itself has to cope with having no current track.
    static_cast<juce::ApplicationCommandTarget&> (main).perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIds::addTrackPlugin));
    // A dialog opened by a posted message would show up only after this, so the null check below
    // needs the queue emptied first.
    ASSERT_TRUE (runPostedMessages()) << "what the command posted was never handled";
    EXPECT_EQ (openBrowser(), nullptr);
    EXPECT_TRUE (isActive (main, CommandIds::addMasterPlugin));

    struct Case { int command; const char* search; const char* effect; };
    const Case cases[] = { { CommandIds::addMasterPlugin, "gate", "Gate / Expander" },
                           { CommandIds::addTrackPlugin, "chorus", "Chorus" } };
    project.selector().setCurrentTrack (project.tracks().addTrack());
    // Read back through the selection, so this is the strip of the track the command will aim at.
    const auto track = project.findTrack (project.selection().currentTrack)->live;
    EXPECT_TRUE (isActive (main, CommandIds::addTrackPlugin));

    for (const auto& c : cases)
    {
        EXPECT_TRUE (main.getCommandManager().invokeDirectly (c.command, false));
        // An open dialog is not enough: the Return sent below goes to whatever holds the focus, so
        // the search box must have it first.
        ASSERT_TRUE (runMessageLoopUntil ([] { return openBrowser() != nullptr && openBrowser()->searchBox.hasKeyboardFocus (false); }, 30000))
            << c.search;
        auto* browser = openBrowser();
        // Passing true sends the text-changed notification, as typing would.
        browser->searchBox.setText (c.search, true);
        if (! browser->searchBox.hasKeyboardFocus (false))   // Xvfb without a window manager may have taken it away
        {
            browser->searchBox.grabKeyboardFocus();
            // The result is not checked. If the focus does not come back in 2 seconds, the wait
            // for the dialog's closing reports the failure.
            runMessageLoopUntil ([browser] { return browser->searchBox.hasKeyboardFocus (false); }, 2000);
        }
        // Sent through the window's peer, the key takes the same way to the focused component as
        // one from the keyboard. The browser pointer must not be used after this, since Return
        // closes the dialog.
        browser->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (runMessageLoopUntil ([] { return openBrowser() == nullptr; }, 30000)) << c.search;
        const auto strip = c.command == CommandIds::addMasterPlugin ? project.session().master : track;
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            // The order of the tests matters: the chain may still be null or empty while the loop
            // runs, and back() is valid only on a filled one.
            return strip->chain != nullptr && ! strip->chain->slots.empty() && strip->chain->slots.back()->ready.load();
        }, 30000)) << c.search << ": the effect never became ready";
        ASSERT_TRUE (runPostedMessages()) << "what the effect's adding posted was never handled";
    }

    // Checked after both rounds, so exactly one slot on each strip also shows that neither command
    // added its effect to the other's strip.
    for (const auto& [strip, effect] : { std::pair { project.session().master, "Gate / Expander" }, std::pair { track, "Chorus" } })
    {
        ASSERT_NE (strip->chain, nullptr) << effect;
        ASSERT_EQ (strip->chain->slots.size(), 1u) << effect;
        EXPECT_EQ (strip->chain->slots[0]->name, effect);
        EXPECT_TRUE (strip->chain->slots[0]->ready.load()) << effect;
    }
}

TEST (MainPlugins, TheToolbarsInputMeterTakesTheInputPeaksOnEveryTick)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;

    EXPECT_TRUE (main.getToolbar().inputMeter.isVisible());
    EXPECT_FALSE (main.getToolbar().inputMeter.classicLook);
    EXPECT_EQ (main.getToolbar().inputMeter.getBounds(), layoutToolbar (main.getWidth(), main.getHeight()).slots[ToolbarLayout::inputMeter]);
    // The comparison above would also hold for two empty rectangles.
    EXPECT_FALSE (main.getToolbar().inputMeter.getBounds().isEmpty());

    // In decibels 0.5 is 20 * log10 (0.5) = -6.02 and 0.25 is -12.04; the two different values
    // also show that left and right are not swapped.
    AudioEngine::TestSeam::raiseInputPeaks (main.getEngine(), 0.5f, 0.25f);
    main.getTick().tick();
    EXPECT_NEAR (main.getToolbar().inputMeter.levelDb[0], -6.02f, 0.01f);
    EXPECT_NEAR (main.getToolbar().inputMeter.levelDb[1], -12.04f, 0.01f);
    // Reading the peaks clears them, so the zeros below show that the tick had already taken them.
    const auto left = main.getEngine().takeInputPeaks();
    EXPECT_EQ (left.first, 0.0f) << "taken";
    EXPECT_EQ (left.second, 0.0f) << "taken";

    main.getTick().tick();
    // With no new peak one tick lowers the bar by 1.6 dB, from -6.02 to -7.62.
    EXPECT_NEAR (main.getToolbar().inputMeter.levelDb[0], -6.02f - 1.6f, 0.01f) << "no new peak: the bar falls";
}
