// The name prompts and text forms of a real main component under a window manager: each is
// opened through the command that asks it, typed into with key presses sent to whatever
// holds the keyboard focus (no click on the field), confirmed with Return, and the stored
// name or note read back.

#include "export/SessionVersions.h"
#include "model/Project.h"
#include "model/TrackPresetFiles.h"
#include "support/MainOnScreen.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/main/MainComponent.h"
#include "ui/timeline/TimelineView.h"
#include "ui/timeline/menus/TimelineDialogs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Places in the menu bar, counted from 0. A menu put in before them shifts both.
constexpr int trackMenu = 2, viewMenu = 7;

// Picks an item by its text and passes its id to the menu bar model, as a click would. A failed
// ASSERT leaves only this helper, not the test, which then stops at its own check for an open
// prompt.
void chooseFromMenu (MainComponent& main, int menuIndex, const juce::String& submenu, const juce::String& text)
{
    const auto menu = submenuOf (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (menuIndex, {}), submenu);
    const auto* item = findItem (menu, text);
    ASSERT_NE (item, nullptr) << text;
    static_cast<juce::MenuBarModel&> (main).menuItemSelected (item->itemID, menuIndex);
}

// Waits up to 10 seconds for a modal alert window that is really on screen, since only a showing
// window can take the keyboard focus. Null when the modal component is of another kind or there is
// none.
juce::AlertWindow* openPrompt()
{
    juce::AlertWindow* box = nullptr;
    runMessageLoopUntil ([&] {
        box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return box != nullptr && box->isShowing();
    }, 10000);
    return box;
}

/** Types the text and Return as key presses to the focused component, as the keyboard does. */
void typeIntoFocus (juce::ComponentPeer& peer, const juce::String& text)
{
    // The character is given twice, as key code and as text: a text field inserts the text
    // character, not the key code.
    for (auto c : text)
        peer.handleKeyPress (juce::KeyPress ((int) c, {}, c));
    peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

TEST (PromptFocus, TextTypedWithoutAClickIsWhatEachPromptStores)
{
    QUILLORY_REQUIRE_DISPLAY()
    const WindowManager windowManager;
    // The test relies on the window manager to hand out the keyboard focus, so without one it
    // stops here instead of failing in every case below.
    ASSERT_TRUE (windowManager.isRunning()) << "openbox never took over the test display";

    dialogs::TestSeam seam;   // the start-up boxes are answered; prompts and forms show for real
    // Set before the main window is made, and needed throughout: the cases type into the real
    // prompts, which a recorded form would not show.
    seam.realForms = true;
    MainOnScreen screen;
    auto& main = *screen.main;
    auto& p = main.getProject();
    auto& timeline = main.getTimeline();

    const int trackId = p.tracks().addTrack();
    // The track preset command works on the selected track.
    p.selector().selectTrack (trackId);
    const int markerId = p.markers().addMarker (48000, "Marker 1");
    const auto sessionFile = scratchFolder().getChildFile ("fuoco.qly");
    juce::String error;
    // The version note is read back through the session's file, so the project needs one before
    // the cases start.
    ASSERT_TRUE (p.files().save (sessionFile, error)) << error;
    // Presets left from an earlier run would break the track preset case, which expects exactly
    // one file in the folder.
    trackpresets::folder().deleteRecursively();

    // Looks the marker up by id on each call, so it sees the current name; an empty string when
    // the marker is gone.
    const auto markerName = [&p, markerId] {
        for (const auto& m : p.session().markers)
            if (m.id == markerId)
                return m.name;
        return juce::String();
    };

    struct Case
    {
        const char* name;
        std::function<void()> open;
        juce::String typed;
        // Reads the value back as text, and gives something other than the typed text as long as
        // nothing is stored, so it can be polled.
        std::function<juce::String()> stored;
    };
    // The cases share one main window and run in this order. The delay is a number, so it is
    // turned back into text without decimals to compare with the typed "12".
    const Case cases[] = {
        { "view preset", [&] { chooseFromMenu (main, viewMenu, "Preset di vista e visibilita' delle tracce", "Salva zoom e altezza delle tracce come preset..."); },
          "Largo", [&] { return p.presets().getViewPresets().empty() ? juce::String() : fieldsOf (p).viewPresets.back().name; } },
        { "visibility configuration", [&] { chooseFromMenu (main, viewMenu, "Preset di vista e visibilita' delle tracce", "Salva le tracce visibili come configurazione..."); },
          "Tutte", [&] { return p.presets().getVisConfigs().empty() ? juce::String() : fieldsOf (p).visConfigs.back().name; } },
        { "mixer snapshot", [&] { chooseFromMenu (main, trackMenu, "Snapshot del mixer", "Salva lo stato attuale del mixer..."); },
          "Finale", [&] { return p.presets().getSnapshots().empty() ? juce::String() : fieldsOf (p).snapshots.back().name; } },
        { "track preset", [&] { chooseFromMenu (main, trackMenu, "Preset di traccia", "Salva la traccia selezionata come preset..."); },
          "Voce", [] {
              // Read from the disk: the typed name must have become the preset's file name.
              const auto files = trackpresets::folder().findChildFiles (juce::File::findFiles, false, "*.trkpreset");
              return files.size() == 1 ? files[0].getFileNameWithoutExtension() : juce::String();
          } },
        { "version note", [&] { main.getContext().versions.saveVersionDialog(); },
          "prima del montaggio", [&] {
              const auto versions = listVersions (sessionFile);
              return versions.empty() ? juce::String() : versions.front().note;
          } },
        { "track name", [&] { timeline.dialogs().renameTrack (trackId); },
          "Dialoghi", [&] { return p.findTrack (trackId)->name; } },
        { "marker name", [&] { timeline.dialogs().renameMarker (markerId); }, "Scena 12", markerName },
        { "track delay", [&] { timeline.dialogs().trackDelay (trackId); },
          "12", [&] { return juce::String (p.findTrack (trackId)->live->delayMs.load(), 0); } },
    };

    for (const auto& c : cases)
    {
        c.open();
        auto* box = openPrompt();
        // Ends the whole test, as the lines below use the box.
        ASSERT_NE (box, nullptr) << c.name << ": no prompt opened";
        // The focus must land on a component inside the prompt by itself. Nothing here grabs it,
        // because that would hide the very thing being tested.
        EXPECT_TRUE (runMessageLoopUntil ([box] {
            const auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused != nullptr && box->isParentOf (focused);
        }, 30000)) << c.name << ": the prompt never got the keyboard focus";

        // The keys go in through the prompt's window and reach whatever has the focus. The box
        // must not be used after this, since Return closes it.
        typeIntoFocus (*box->getPeer(), c.typed);
        // The next round needs this: openPrompt() takes whichever alert window is modal and would
        // otherwise find the old one.
        EXPECT_TRUE (runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 30000))
            << c.name << ": Return did not close the prompt";
        // Storing may come a little after the closing, so the value is polled instead of read
        // once.
        EXPECT_TRUE (runMessageLoopUntil ([&c] { return c.stored() == c.typed; }, 30000))
            << c.name << ": stored \"" << c.stored() << "\" instead of the typed \"" << c.typed << "\"";
    }
}
