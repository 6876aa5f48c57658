// The main window and the plug-in windows: a deleted track's editors close at the next
// change message of the project, and the main window closes the rest when it goes.

#include "base/Settings.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ProjectTestAccess.h"
#include "ui/fx/InsertWindows.h"
#include "ui/fx/PluginWindow.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Walks the desktop's own list of top-level components instead of asking the main window, so the
// count still works once that window is deleted.
int countPluginWindows()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += dynamic_cast<PluginWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST (MainPluginWindows, ADeletedTracksEditorClosesAndTheRestGoWithTheMainWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer ("quillory-no-server");

    auto main = std::make_unique<MainComponent>();
    auto& project = main->getProject();
    auto& host = main->getPluginHost();
    auto& windows = main->getInsertWindows();

    const int id = project.tracks().addTrack();
    // back() is the track just added. The handle is copied, so it is no reference into the track
    // list that removeTrack() changes later.
    const auto strip = fieldsOf (project).session.tracks.back().live;
    // Both effects go in before the editors open, because openEditor() is handed slots[0] of each
    // chain.
    host.addBuiltin (strip, BuiltinFx::Kind::gate);
    host.addBuiltin (project.session().master, BuiltinFx::Kind::reverb);
    windows.openEditor (strip, strip->chain->slots[0], fieldsOf (project).session.tracks.back().name);
    windows.openEditor (project.session().master, project.session().master->chain->slots[0], "Master");
    EXPECT_TRUE (runMessageLoopUntil ([] { return countPluginWindows() == 2; }, 30000)) << "the two editors never opened";
    // Stops here unless both windows are open: the later counts of 1 and 0 prove a closing only
    // when they start from 2.
    ASSERT_EQ (countPluginWindows(), 2);

    project.tracks().removeTrack (id);
    // The closing comes with a message, so the loop has to run. One window must stay, the
    // master's.
    EXPECT_TRUE (runMessageLoopUntil ([] { return countPluginWindows() == 1; }, 30000));

    main.reset();
    // No message loop runs after the reset, so the windows must be gone when the destructor
    // returns. The references taken from main are dangling by now.
    EXPECT_EQ (countPluginWindows(), 0);
}

// The add-effect dialog goes with the main window, its browser with it.
TEST (MainPluginWindows, TheAddEffectDialogGoesWithTheMainWindow)
{
    QUILLORY_REQUIRE_DISPLAY()
    getSettings()->clear();
    acceptTerms();
    const JackServerSwitch noServer ("quillory-no-server");

    const auto dialogOnDesktop = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                if (dialog->getName() == "Aggiungi effetto o plug-in")
                    return dialog;
        // The cast gives both returns the same pointer type, which the lambda's deduced return
        // type requires.
        return static_cast<juce::DialogWindow*> (nullptr);
    };

    auto main = std::make_unique<MainComponent>();
    main->getProject().tracks().addTrack();
    main->getInsertWindows().pickAndAdd (fieldsOf (main->getProject()).session.tracks.back().live, main.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialogOnDesktop() != nullptr; }, 30000));
    // A SafePointer turns null when its component is deleted, so the browser can be checked at the
    // end without touching freed memory.
    const juce::Component::SafePointer<juce::Component> browser (dialogOnDesktop()->getContentComponent());
    ASSERT_NE (browser, nullptr);

    main.reset();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return dialogOnDesktop() == nullptr; }, 30000)) << "the browser's dialog never went";
    // The dialog leaving the desktop does not yet prove its content deleted, so what is still
    // queued runs before the browser is checked.
    ASSERT_TRUE (runPostedMessages()) << "what the dialog's closing posted was never handled";
    EXPECT_EQ (dialogOnDesktop(), nullptr);
    EXPECT_EQ (browser, nullptr) << "the browser is deleted with its dialog";
}
