// The host's editor windows on the test command's Xvfb: built-in effects and the test VST3
// (which has no editor of its own), opened clear of the main window's menu bar, brought
// forward, closed by their close button, by the removal of their insert, by the
// disappearance of their track and all at once.

#include "fx/PluginHost.h"
#include "support/MessageLoop.h"
#include "support/PluginWindows.h"
#include "support/RenderFixtures.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugin.h"
#include "ui/fx/BuiltinEditor.h"
#include "ui/fx/InsertWindows.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
using Kind = BuiltinFx::Kind;

namespace
{
// Matches on the slot object, not on the title, so two windows with the same effect are told
// apart. The pointer is not owned: it dangles once the window closes. Null means that no open
// window shows the slot, which the tests also use as their check for "closed".
PluginWindow* windowOf (const std::shared_ptr<InsertSlot>& slot)
{
    for (auto* window : openPluginWindows())
        if (window->slot == slot)
            return window;
    return nullptr;
}

/** Adds a built-in effect to the strip and returns its slot. */
std::shared_ptr<InsertSlot> addEffect (PluginHost& host, const std::shared_ptr<TrackLive>& strip, Kind kind)
{
    // The new slot is read back from the end of the chain, so this relies on addBuiltin appending.
    // A strip with no chain, or an empty one, gives null, which callers check before they use the
    // slot.
    host.addBuiltin (strip, kind);
    return strip->chain != nullptr && ! strip->chain->slots.empty() ? strip->chain->slots.back() : nullptr;
}
} // namespace

TEST (PluginWindow, OnlyLoadedInsertsOpenAndEachOnlyOnce)
{
    QUILLORY_REQUIRE_DISPLAY()

    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    auto& strip = *session.tracks[0].live;
    // Pending inserts are only descriptions. restoreAll turns them into slots of the strip's
    // chain, so there is nothing to open before that call.
    strip.pendingInserts.push_back ({ testPluginDescription().createXml()->toString(), "", false });

    // The same plugin at a path that does not exist, which gives the test one insert that loads
    // and one that fails.
    juce::PluginDescription elsewhere = testPluginDescription();
    elsewhere.fileOrIdentifier = "/nowhere/QuilloryTestGain.vst3";
    session.master->pendingInserts.push_back ({ elsewhere.createXml()->toString(), "", false });

    // The host is declared before the windows, which are built on a reference to it, so it is also
    // destroyed after them.
    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    host.restoreAll (session);
    // Both slots are read before the message loop has run. The good plugin is in its chain but not
    // ready yet, while the missing one already carries its error.
    const auto loading = strip.chain->slots[0];
    const auto failed = session.master->chain->slots[0];
    ASSERT_FALSE (loading->ready.load());
    ASSERT_TRUE (failed->error.isNotEmpty());

    // Three requests that must open nothing: a slot still loading, a slot with an error and no
    // slot at all.
    windows.openEditor (session.tracks[0].live, loading, "Dialoghi");
    windows.openEditor (session.master, failed, "Master");
    windows.openEditor (session.master, nullptr, "Master");
    EXPECT_TRUE (openPluginWindows().empty());

    // Loading finishes only while messages are dispatched, so the test must run the loop here
    // instead of just waiting. The plugin's error is printed if the limit passes.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loading->ready.load(); }, 30000)) << loading->error;
    // The failed insert is asked for once more, now that messages have been delivered. The count
    // of one below shows that it still gets no window.
    windows.openEditor (session.master, failed, "Master");
    windows.openEditor (session.tracks[0].live, loading, "Dialoghi");
    ASSERT_EQ (openPluginWindows().size(), 1u);
    auto* window = windowOf (loading);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "QuilloryTestGain  -  Dialoghi");
    EXPECT_TRUE (window->isVisible());

    windows.openEditor (session.tracks[0].live, loading, "Dialoghi");
    // Comparing the whole list with the old pointer rules out both a second window and a
    // replacement of the first.
    EXPECT_EQ (openPluginWindows(), std::vector<PluginWindow*> { window }) << "brought forward, not opened again";

    // No editor of its own: JUCE's generic one, in a window resizable within limits.
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContentComponent()), nullptr);
    EXPECT_TRUE (window->isResizable());
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The first size is raised to the minimum of 360 x 160, the second is cut to the maximum of
    // 700 x 1000, and the third lies between them and stays as asked. setBoundsConstrained is
    // needed because a plain setBounds does not consult the window's limits.
    for (auto c : { Case { 100, 50, 360, 160 }, Case { 2000, 2000, 700, 1000 }, Case { 500, 300, 500, 300 } })
    {
        window->setBoundsConstrained ({ 0, 0, c.width, c.height });
        EXPECT_EQ (window->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (window->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}

TEST (PluginWindow, BuiltinEditorsAreTitledWithTheTrackAndTheirBypassReachesTheHost)
{
    QUILLORY_REQUIRE_DISPLAY()

    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    // The same kind on two strips, so that only the slot tells the windows apart and a bypass that
    // reached the wrong one would show.
    const auto onMaster = addEffect (host, session.master, Kind::reverb);
    const auto onTrack = addEffect (host, session.tracks[0].live, Kind::reverb);
    ASSERT_NE (onMaster, nullptr);
    ASSERT_NE (onTrack, nullptr);

    int changes = 0;
    // Set after the effects are added, so that only what follows is counted.
    host.onChange = [&] { ++changes; };
    windows.openEditor (session.master, onMaster, "Master");
    // With an empty track name the title is the effect's name alone, without the separator.
    windows.openEditor (session.tracks[0].live, onTrack, "");

    auto* master = windowOf (onMaster);
    auto* track = windowOf (onTrack);
    ASSERT_NE (master, nullptr);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (master->getName(), "Riverbero  -  Master");
    EXPECT_EQ (track->getName(), "Riverbero");

    auto* editor = dynamic_cast<BuiltinEditor*> (master->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 436);
    // The header grows with the lines of its description. With a header of exactly headerHeight
    // the editor is 236 high, and each further pixel of header adds one.
    EXPECT_EQ (editor->getBounds().getHeight(), 236 + editor->headerBounds.getHeight() - BuiltinEditor::headerHeight)
        << "taller only by what the description's lines add to the header";
    EXPECT_FALSE (master->isResizable());

    // A click through the button's own machinery: a mouse click on a window brings it to
    // the front, which under Xvfb, with no window manager, re-reads the pointer that never
    // moved there (the editor's tests click BYPASS with the mouse).
    editor->bypassButton.triggerClick();
    // triggerClick only posts the click, so the flag changes once messages are dispatched. The
    // posted messages are then run to their end, so that a second notification would be counted
    // too.
    runMessageLoopUntil ([&] { return onMaster->bypass.load(); }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (onMaster->bypass.load());
    EXPECT_FALSE (onTrack->bypass.load());
    EXPECT_EQ (changes, 1) << "the host is told, so the session is marked modified";
}

// BYPASS in a built-in editor goes through the host, as the mixer's insert menu does: to
// the insert where it stands in its strip at the click, and not at all to one that has left
// its strip while its window waits for the next check.
TEST (PluginWindow, BuiltinBypassGoesThroughTheHostToTheInsertWhereItStandsNow)
{
    QUILLORY_REQUIRE_DISPLAY()

    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    const auto strip = session.tracks[0].live;
    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    // The gate stands at index 0 and the reverb at index 1. The editor is opened on the reverb
    // while it is in second place.
    const auto first = addEffect (host, strip, Kind::gate);
    const auto second = addEffect (host, strip, Kind::reverb);
    ASSERT_NE (second, nullptr);
    windows.openEditor (strip, second, "Dialoghi");
    ASSERT_NE (windowOf (second), nullptr);
    auto* editor = dynamic_cast<BuiltinEditor*> (windowOf (second)->getContentComponent());
    ASSERT_NE (editor, nullptr);

    // Moves the insert at index 1 up by one: the reverb is now at 0 and the gate at 1. An editor
    // that had remembered index 1 would bypass the gate. The change counter is attached only
    // afterwards, so the move is not counted.
    host.moveInsert (*strip, 1, -1);
    int changes = 0;
    host.onChange = [&] { ++changes; };
    editor->bypassButton.triggerClick();
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (second->bypass.load());
    EXPECT_FALSE (first->bypass.load()) << "the insert now at the editor's first place";
    EXPECT_EQ (changes, 1);

    // The strip's inserts restored anew: the editor's insert is in no chain now.
    strip->pendingInserts.push_back ({ second->description.createXml()->toString(), "", false });
    // restoreAll builds the chain anew from the pending insert, with a new slot even though the
    // description is the same. The old slot lives on through the window and this test.
    // closeStaleWindows is not called, so the window stays open and the editor pointer remains
    // valid for the second click.
    host.restoreAll (session);
    ASSERT_NE (windowOf (second), nullptr);
    // Cleared after the restore, so that the count below covers the click alone.
    changes = 0;
    editor->bypassButton.triggerClick();
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (second->bypass.load()) << "an insert outside its strip is left alone";
    EXPECT_EQ (changes, 0) << "nothing of the session changed";
    // The click on its own would have switched the button off. The flag is still true from the
    // first click, so the button has to go back to it.
    EXPECT_TRUE (editor->bypassButton.getToggleState()) << "BYPASS shows the flag as it is";
}

TEST (PluginWindow, WindowsCloseWithTheirInsertOrTrackAndAllAtOnce)
{
    QUILLORY_REQUIRE_DISPLAY()

    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    addTrack (session, levelAsset (10, 0.5f));
    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    // Held weakly, so that the test does not keep the insert alive. Its owners are the chain and,
    // once opened, the window, and expiry then proves that both have let go.
    std::weak_ptr<InsertSlot> deleted = addEffect (host, session.tracks[0].live, Kind::gate);
    const auto kept = addEffect (host, session.tracks[1].live, Kind::delay);
    const auto removed = addEffect (host, session.master, Kind::chorus);
    windows.openEditor (session.tracks[0].live, deleted.lock(), "");
    windows.openEditor (session.tracks[1].live, kept, "");
    windows.openEditor (session.master, removed, "");
    ASSERT_EQ (openPluginWindows().size(), 3u);

    // The track goes: its insert lives on in its window until the next check.
    session.tracks.erase (session.tracks.begin());
    // The check looks for the slots in the chains of the session, not for track positions: the
    // second track has just moved to index 0 and its window must stay.
    windows.closeStaleWindows (session);
    EXPECT_TRUE (deleted.expired()) << "its window, the last holder, is gone";
    EXPECT_EQ (openPluginWindows().size(), 2u);
    EXPECT_NE (windowOf (kept), nullptr);

    // No call to closeStaleWindows follows: removing an insert through the host closes its window
    // within the call, unlike the track erased above behind the host's back.
    host.removeInsert (*session.master, 0);
    EXPECT_EQ (windowOf (removed), nullptr) << "at once";
    EXPECT_EQ (openPluginWindows().size(), 1u);

    windows.closeStaleWindows (session);
    EXPECT_NE (windowOf (kept), nullptr) << "an insert still in a chain keeps its window";

    windows.closeAllWindows();
    EXPECT_TRUE (openPluginWindows().empty());
}

TEST (PluginWindow, TheCloseButtonDeletesLaterAndNothingOnceTheKeeperIsGone)
{
    QUILLORY_REQUIRE_DISPLAY()

    Session session;
    // Held by pointers so that the test can end them early. The windows refer to the host and have
    // to go first.
    auto host = std::make_unique<PluginHost> ([] { return 48000.0; });
    auto windows = std::make_unique<InsertWindows> (*host);
    const auto slot = addEffect (*host, session.master, Kind::saturator);

    windows->openEditor (session.master, slot, "Master");
    auto* window = windowOf (slot);
    ASSERT_NE (window, nullptr);
    // In real use this is called from the window's own button, so the window has to outlive the
    // call. That is why deletion is posted.
    window->closeButtonPressed();
    EXPECT_EQ (windowOf (slot), window) << "still open until the posted message arrives";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return openPluginWindows().empty(); }, 30000));

    windows->openEditor (session.master, slot, "Master");
    // Looked up again, as the first window was deleted in the loop above and its pointer is dead.
    window = windowOf (slot);
    ASSERT_NE (window, nullptr);
    window->closeButtonPressed();
    // The keeper ends while the deletion posted by the close button is still in the queue.
    windows.reset();
    host.reset();
    EXPECT_TRUE (openPluginWindows().empty()) << "their keeper's end closes the windows";

    // The posted deletion arrives with the windows' keeper gone and does nothing.
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_TRUE (openPluginWindows().empty());
    // A window, or a queued message, that still held the slot would raise the count above two.
    EXPECT_EQ (slot.use_count(), 2) << "the chain and this test";
}

TEST (PluginWindow, EditorsOpenInTheWorkAreaClearOfTheMainMenuBar)
{
    QUILLORY_REQUIRE_DISPLAY()

    struct Menus : juce::MenuBarModel
    {
        juce::StringArray getMenuBarNames() override { return { "File", "Modifica" }; }
        juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
        void menuItemSelected (int, int) override {}
    } menus;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto work = display->userArea;

    juce::DocumentWindow main ("Quillory", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, true);
    main.setUsingNativeTitleBar (true);
    main.setMenuBar (&menus);
    main.setVisible (true);

    Session session;
    addTrack (session, levelAsset (10, 0.5f));
    PluginHost host ([] { return 48000.0; });
    InsertWindows windows (host);
    const auto slot = addEffect (host, session.tracks[0].live, Kind::deesser);
    ASSERT_NE (slot, nullptr);

    struct Case
    {
        const char* what;
        juce::Rectangle<int> main;
    };
    // The cases leave free space in different places: none outside the main window, then above a
    // bar in mid screen, above a window 150 px high, and beside or below one a quarter of the
    // area.
    const Case cases[] = {
        { "over the whole work area", work },
        { "its menu bar across the middle of the screen", work.withTop (work.getCentreY() - 40) },
        { "a short window at the bottom", work.withTop (work.getBottom() - 150) },
        { "a window in the upper left", work.withSize (work.getWidth() / 2, work.getHeight() / 2) },
    };
    for (const auto& c : cases)
    {
        main.setBounds (c.main);
        // Lets the messages posted by the resize arrive before the bar is measured. An empty bar
        // would intersect nothing and let the check below pass for no reason, hence the assertion
        // on it.
        ASSERT_TRUE (runPostedMessageChain());
        const auto menuBar = main.getMenuBarComponent()->getScreenBounds();
        ASSERT_FALSE (menuBar.isEmpty()) << c.what;

        windows.openEditor (session.tracks[0].live, slot, "Dialoghi");
        auto* window = windowOf (slot);
        ASSERT_NE (window, nullptr) << c.what;
        const auto placed = window->getScreenBounds();
        // The screen bounds leave out the native title bar, so 24 px are added for it. withTop
        // keeps the bottom edge: a window at y 100, 300 px high, is checked as y 76, 324 px high.
        EXPECT_TRUE (work.contains (placed.withTop (placed.getY() - 24))) << c.what << ": " << placed.toString() << " with its title bar";
        EXPECT_FALSE (placed.withTop (placed.getY() - 24).intersects (menuBar))
            << c.what << ": " << placed.toString() << " with its title bar over the menu bar at " << menuBar.toString();
        // An open window would only be brought forward at its old place, so each case has to start
        // without one.
        windows.closeAllWindows();
    }

    // Without a main window, in the middle of the work area.
    main.setMenuBar (nullptr);
    main.setVisible (false);
    windows.openEditor (session.tracks[0].live, slot, "Dialoghi");
    auto* alone = windowOf (slot);
    ASSERT_NE (alone, nullptr);
    // One pixel of tolerance for the halves lost when an odd size is centred.
    EXPECT_LE (alone->getScreenBounds().getCentre().getDistanceFrom (work.getCentre()), 1);
    windows.closeAllWindows();
}
