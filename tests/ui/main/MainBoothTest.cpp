// The booth's tool windows opened and closed by a real main component (no JACK server) on
// the test display.

#include "base/Settings.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/adr/CueMixPanel.h"
#include "ui/adr/DirectorMixPanel.h"
#include "ui/adr/ScriptComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/media/PoolComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

TEST (MainBooth, ToggledWindowsCentredOnTheMainWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    // Declared before the main component, so it is in force while the component is built and until
    // it is destroyed.
    const JackServerSwitch noServer ("quillory-no-server");
    MainComponent main;
    // At scale 1 the sizes in the table are also screen pixels, and the centres can be compared
    // exactly.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    main.setBounds (0, 0, 1200, 760);

    struct Case
    {
        const char* title;
        // A pointer to member names the slot in ToolWindows, so one loop can drive windows whose
        // toggles and panels differ.
        ToolWindow<BoothWindow> ToolWindows::*slot;
        std::function<void (MainComponent&)> toggle;
        std::function<bool (juce::Component*)> holdsItsPanel;
        int width, height;
        bool resizable;
        // For a window of fixed size these four stay 0 and are not looked at, since the limits are
        // read only when resizable is true.
        int minW, minH, maxW, maxH;
    };
    const Case cases[] = {
        { "Lettore copione - Quillory", &ToolWindows::script, [] (MainComponent& m) { m.getToolWindows().toggleScriptWindow(); },
          [] (juce::Component* c) { return dynamic_cast<ScriptComponent*> (c) != nullptr; }, 900, 520, true, 480, 320, 4000, 3000 },
        { "Mix del direttore - Quillory", &ToolWindows::director, [] (MainComponent& m) { m.getToolWindows().toggleDirectorWindow(); },
          [] (juce::Component* c) { return dynamic_cast<DirectorMixPanel*> (c) != nullptr; }, 520, 420, true, 360, 240, 1200, 2000 },
        { "Cuffie dell'attore - Quillory", &ToolWindows::cue, [] (MainComponent& m) { m.getToolWindows().toggleCueWindow(); },
          [] (juce::Component* c) { return dynamic_cast<CueMixPanel*> (c) != nullptr; }, 520, 560, false, 0, 0, 0, 0 },
        { "Pool dei media - Quillory", &ToolWindows::pool, [] (MainComponent& m) { m.getToolWindows().togglePoolWindow (m.getContext().ui); },
          [] (juce::Component* c) { return dynamic_cast<PoolComponent*> (c) != nullptr; }, 980, 380, true, 640, 240, 4000, 2000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // A reference to the slot and not to the window: it stays valid while the window inside is
        // deleted and built again.
        auto& window = main.getToolWindows().*c.slot;
        c.toggle (main);
        ASSERT_NE (window.get(), nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_TRUE (c.holdsItsPanel (window->getContentComponent()));
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);
        // Worked out for the script window: 900 x 520 around the centre of 1200 x 760 puts it 150
        // px in from the left and 120 px down from the main window's corner.
        EXPECT_EQ (window->getScreenBounds().getCentre(), main.getScreenBounds().getCentre());
        EXPECT_EQ (window->isResizable(), c.resizable);
        if (c.resizable)
        {
            auto* limits = window->getConstrainer();
            ASSERT_NE (limits, nullptr);
            EXPECT_EQ (limits->getMinimumWidth(), c.minW);
            EXPECT_EQ (limits->getMinimumHeight(), c.minH);
            EXPECT_EQ (limits->getMaximumWidth(), c.maxW);
            EXPECT_EQ (limits->getMaximumHeight(), c.maxH);
        }

        // The command again closes it at once.
        c.toggle (main);
        // Unlike the close button below, the toggle empties the slot before it returns, so no
        // messages need to run.
        EXPECT_EQ (window.get(), nullptr);

        // The close button deletes it on a posted message; the next opening builds anew.
        c.toggle (main);
        // The call runs inside a method of the window itself, so the window has to survive until
        // it returns; deleting it there would pull the object away under its own code.
        window->closeButtonPressed();
        EXPECT_NE (window.get(), nullptr) << "not deleted inside the close button";
        ASSERT_TRUE (runPostedMessages()) << "the close button's message was never handled";
        EXPECT_EQ (window.get(), nullptr);
        // This last opening is not undone, so after the loop all four windows are open when main
        // goes out of scope.
        c.toggle (main);
        ASSERT_NE (window.get(), nullptr);
        EXPECT_TRUE (c.holdsItsPanel (window->getContentComponent()));
    }
    // The main window goes with its booth windows open.
}
