// The terms of use on a real main component: the start-up gate and its must-accept dialog
// (accept, decline, the window's close button, Escape), the "Aiuto" commands that open the
// terms again or a further notices dialog. Dialogs are real windows on the test display.

#include "base/Settings.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/EulaPanel.h"
#include "ui/dialogs/TermsOfUse.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
std::vector<juce::DialogWindow*> dialogsTitled (const juce::String& title)
{
    std::vector<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* d = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)); d != nullptr && d->getName() == title && d->isVisible())
            found.push_back (d);
    return found;
}

license::EulaPanel* panelOf (juce::DialogWindow* dialog)
{
    return dialog != nullptr ? dynamic_cast<license::EulaPanel*> (dialog->getContentComponent()) : nullptr;
}

/** A main component on the desktop whose quit is counted instead of ending the tests. */
struct TermsStart : ::testing::Test
{
    void start (const juce::String& stored)
    {
        freshSettings();
        settings::write (settings::eulaAccepted, stored);
        main = std::make_unique<MainComponent>();
        main->getSession().quitApplication = [this] { ++quits; };
        main->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main->setVisible (true);
        // The start's gate is posted by the main component's constructor.
        ASSERT_TRUE (runPostedMessages()) << "the start's gate never ran";
    }

    /** The dialogs outlive the main component (they hold nothing of it): closed here. */
    void TearDown() override
    {
        main.reset();
        for (const auto* title : { "Condizioni d'uso", "Licenze di terze parti" })
            for (auto* dialog : dialogsTitled (title))
                dialog->exitModalState (0);
        runMessageLoopUntil ([] { return dialogsTitled ("Condizioni d'uso").empty() && dialogsTitled ("Licenze di terze parti").empty(); }, 3000);
    }

    void invoke (int command) { main->getCommandManager().invokeDirectly (command, false); }

    const JackServerSwitch noServer { "quillory-no-server" };
    std::unique_ptr<MainComponent> main;
    int quits = 0;
};
} // namespace

TEST_F (TermsStart, TheGateAsksUntilExactlyOneIsStored)
{
    QUILLORY_REQUIRE_DISPLAY()
    for (const auto* stored : { "true", "yes", " 1" })
    {
        SCOPED_TRACE (stored);
        start (stored);
        auto open = dialogsTitled ("Condizioni d'uso");
        ASSERT_EQ (open.size(), 1u);
        auto* dialog = open.front();
        auto* panel = panelOf (dialog);
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_TRUE (panel->mustAccept);
        EXPECT_TRUE (panel->acceptButton.isShowing());
        EXPECT_TRUE (panel->declineButton.isShowing());
        EXPECT_FALSE (panel->closeButton.isShowing());

        // Escape does nothing here.
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (runPostedMessages()) << "what the Escape posted was never handled";
        EXPECT_EQ (dialogsTitled ("Condizioni d'uso").size(), 1u);

        panel->acceptButton.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([] { return dialogsTitled ("Condizioni d'uso").empty(); }, 30000));
        EXPECT_TRUE (runMessageLoopUntil ([] { return settings::read (settings::eulaAccepted) == "1"; }, 30000)) << "the acceptance was never stored";
        ASSERT_TRUE (runPostedMessages()) << "what the acceptance posted was never handled";
        EXPECT_EQ (settings::read (settings::eulaAccepted), "1");
        EXPECT_EQ (quits, 0);
        EXPECT_TRUE (dialogsTitled ("Condizioni d'uso").empty());   // the gate ran again and found them accepted
        TearDown();
    }

    // Accepted: nothing is shown at start.
    start ("1");
    EXPECT_TRUE (dialogsTitled ("Condizioni d'uso").empty());
}

TEST_F (TermsStart, DecliningOrClosingTheMustAcceptDialogQuits)
{
    QUILLORY_REQUIRE_DISPLAY()
    for (const bool viaCloseButton : { false, true })
    {
        SCOPED_TRACE (viaCloseButton ? "close button" : "Non accetto");
        quits = 0;
        start ({});
        auto open = dialogsTitled ("Condizioni d'uso");
        ASSERT_EQ (open.size(), 1u);
        if (viaCloseButton)
            open.front()->closeButtonPressed();
        else
            panelOf (open.front())->declineButton.triggerClick();

        ASSERT_TRUE (runMessageLoopUntil ([this] { return quits > 0; }, 30000));
        ASSERT_TRUE (runPostedMessages()) << "what the quit posted was never handled";
        EXPECT_EQ (quits, 1);
        EXPECT_TRUE (dialogsTitled ("Condizioni d'uso").empty());
        EXPECT_FALSE (isEulaAccepted());
        TearDown();
    }
}

TEST_F (TermsStart, HelpCommandsOpenTheTermsOnceAndTheNoticesEveryTime)
{
    QUILLORY_REQUIRE_DISPLAY()
    start ({});

    // While the must-accept dialog is open, the command brings it forward.
    ASSERT_EQ (dialogsTitled ("Condizioni d'uso").size(), 1u);
    auto* gate = dialogsTitled ("Condizioni d'uso").front();
    invoke (CommandIds::termsOfUse);
    ASSERT_TRUE (runPostedMessages()) << "what the command posted was never handled";
    auto open = dialogsTitled ("Condizioni d'uso");
    ASSERT_EQ (open.size(), 1u);
    EXPECT_EQ (open.front(), gate);
    panelOf (gate)->acceptButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return dialogsTitled ("Condizioni d'uso").empty(); }, 30000));

    // The plain view: only "Chiudi", Escape closes it, and nothing changes.
    invoke (CommandIds::termsOfUse);
    ASSERT_TRUE (runMessageLoopUntil ([] { return dialogsTitled ("Condizioni d'uso").size() == 1; }, 30000));
    auto* plain = dialogsTitled ("Condizioni d'uso").front();
    EXPECT_FALSE (panelOf (plain)->mustAccept);
    EXPECT_TRUE (panelOf (plain)->closeButton.isShowing());
    EXPECT_FALSE (panelOf (plain)->acceptButton.isShowing());
    plain->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runMessageLoopUntil ([] { return dialogsTitled ("Condizioni d'uso").empty(); }, 30000));
    EXPECT_EQ (quits, 0);

    // Two notices dialogs, each 760 x 560 with the notices, each closed by its own button.
    invoke (CommandIds::thirdPartyLicences);
    invoke (CommandIds::thirdPartyLicences);
    ASSERT_TRUE (runMessageLoopUntil ([] { return dialogsTitled ("Licenze di terze parti").size() == 2; }, 30000));
    auto notices = dialogsTitled ("Licenze di terze parti");
    for (auto* dialog : notices)
    {
        auto* panel = panelOf (dialog);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getWidth(), 760);
        EXPECT_EQ (panel->getHeight(), 560);
        EXPECT_TRUE (panel->closeButton.isShowing());
        EXPECT_TRUE (panel->textView.getText().startsWith ("Quillory - Third-party notices"));
    }
    panelOf (notices.front())->closeButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return dialogsTitled ("Licenze di terze parti").size() == 1; }, 30000));
    EXPECT_EQ (dialogsTitled ("Licenze di terze parti").front(), notices.back());
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (isEulaAccepted());
}
