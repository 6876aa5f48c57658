// Where the keys go in the main window as the program opens it (a document window with the
// system's title bar and the menu bar) and in its floating windows under a window manager:
// key presses and clicks are sent through the display with xdotool, as a user's keyboard and
// mouse make them. Space and Return must reach the window's commands at once after the
// start, after a chooser closed and after a click on a button or box in any window; a
// chooser takes a typed whole path at once and Escape closes it from its name field.

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/AppWindow.h"
#include "support/ChannelStripParts.h"
#include "support/DisplayInput.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/PluginWindows.h"
#include "ui/fx/BuiltinEditor.h"
#include "ui/fx/InsertWindows.h"
#include "ui/main/MainComponent.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/timeline/TimelineView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace vesk;
using namespace vesk::test;

using KeyboardFocus = ActiveMainWindow;   // the main window, active under a window manager

namespace
{
juce::FileChooserDialogBox* shownChooser()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
            return box;
    return nullptr;
}

/** True once a chooser is shown, active, with the keyboard focus in its name field. */
bool nameFieldHasFocus()
{
    auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    auto* chooser = shownChooser();
    return focused != nullptr && chooser != nullptr && chooser->isParentOf (focused) && chooser->getPeer()->isFocused();
}

ChannelStrip* stripOf (juce::Component& root, int trackId)
{
    if (auto* strip = dynamic_cast<ChannelStrip*> (&root); strip != nullptr && parts (*strip).id == trackId)
        return strip;
    for (auto* child : root.getChildren())
        if (auto* strip = stripOf (*child, trackId))
            return strip;
    return nullptr;
}

/** The area of the track header's mute button of track index, in the view's pixels, or
    nothing when a click in its middle would not reach the button. */
juce::Rectangle<int> headerMute (TimelineView& view, int trackIndex)
{
    const auto area = view.muteButtonBounds (trackIndex);
    const auto hit = view.hitAt (area.getCentre());
    return hit.kind == timeline::HitKind::mute && hit.trackIndex == trackIndex ? area : juce::Rectangle<int>();
}
} // namespace

TEST_F (KeyboardFocus, SpaceAndShortcutsWorkAsSoonAsTheWindowOpens)
{
    auto& window = *appWindow;
    EXPECT_TRUE (spacePlaysAndStops (window.main())) << "Space did nothing after the start";

    // A shortcut with modifiers: the chooser of "Importa audio" (answered by the seam).
    ASSERT_TRUE (pressKeys ({ "ctrl+i" }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! seam.requests.empty(); }, 10000)) << "Ctrl+I asked for no file";
}

// The chooser opens with its name field focused; a whole path typed there and one Return
// choose the file (also in the multiple choice of "Importa audio"), and afterwards Space
// plays at once. The three choosers: an import, a save and the opening of a session.
TEST_F (KeyboardFocus, ChoosersTakeATypedPathAndGiveTheKeysBack)
{
    seam.realChoosers = true;   // the questions are answered; the choosers show for real

    const auto folder = scratchFolder();
    const auto take = folder.getChildFile ("battuta 12.wav");
    ASSERT_TRUE (writeAudioFile (take, 48000.0, 1, 48000, sine (440.0, 48000.0)));
    const auto typedSave = folder.getChildFile ("salvata").getChildFile ("doppiaggio.qly");
    ASSERT_TRUE (typedSave.getParentDirectory().createDirectory());

    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();

    const auto usesTake = [&project] {
        for (const auto& track : project.session().tracks)
            for (const auto& clip : track.clips)
                if (clip.asset != nullptr && clip.asset->file.getFileName() == "battuta 12.wav")
                    return true;
        return false;
    };

    juce::File savedAs;
    struct Case
    {
        const char* name;
        const char* keys;
        std::function<juce::File()> typed;
        std::function<bool()> done;
    };
    const Case cases[] = {
        { "Importa audio", "ctrl+i", [&] { return take; }, usesTake },
        { "Salva con nome", "ctrl+shift+s", [&] { return typedSave; }, [&] {
              savedAs = project.file();
              return savedAs.existsAsFile() && savedAs.getFileName() == typedSave.getFileName() && ! project.isModified();
          } },
        { "Apri", "ctrl+o", [&] { return savedAs; }, [&] { return project.file() == savedAs && usesTake(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (pressKeys ({ c.keys }));
        ASSERT_TRUE (runMessageLoopUntil ([] { return shownChooser() != nullptr; }, 10000)) << "no chooser opened";

        // Typed without a click: the name field has the focus when the chooser opens.
        EXPECT_TRUE (runMessageLoopUntil (nameFieldHasFocus, 30000)) << "the name field never got the keyboard focus";
        ASSERT_TRUE (typeText (c.typed().getFullPathName()));
        const auto fieldText = [] {
            auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            return field != nullptr ? field->getText() : juce::String ("(no field has the focus)");
        };
        EXPECT_TRUE (runMessageLoopUntil ([&] { return fieldText() == c.typed().getFullPathName(); }, 10000))
            << "the name field did not take the typed path: it holds " << fieldText();
        ASSERT_TRUE (pressKeys ({ "Return" }));

        EXPECT_TRUE (runMessageLoopUntil ([] { return shownChooser() == nullptr; }, 10000))
            << "one Return on a whole path did not choose it";
        if (shownChooser() != nullptr)
            shownChooser()->exitModalState (0);
        EXPECT_TRUE (runMessageLoopUntil (c.done, 30000)) << "the typed file was not used";

        ASSERT_TRUE (becameActive (window));
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did nothing after the chooser closed";
    }
}

// A click on a track's mute button, in the mixer's strip or in the timeline's header, leaves
// the keyboard focus where it was: a later Return does not mute the track again, and Space
// plays.
TEST_F (KeyboardFocus, AClickedMuteKeepsNoKeys)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();
    const int trackId = project.tracks().addTrack();
    main.getMixerPane().show (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return stripOf (main, trackId) != nullptr && stripOf (main, trackId)->isShowing(); }, 10000));
    ASSERT_TRUE (runPostedMessageChain());   // the layout that follows the mixer's showing
    const auto live = project.findTrack (trackId)->live;

    struct Case
    {
        const char* name;
        std::function<bool()> click;
    };
    const Case cases[] = {
        { "mixer strip", [&] { return clickOn (parts (*stripOf (main, trackId)).muteButton); } },
        { "track header", [&] {
              auto& view = main.getTimeline();
              const auto button = headerMute (view, 0);
              return ! button.isEmpty() && clickOn (view, button.getCentre());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.click());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return live->mute.load(); }, 10000)) << "the click did not mute";
        ASSERT_TRUE (c.click());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! live->mute.load(); }, 10000)) << "the second click did not unmute";

        // Return first, then Space: once Space has played, the Return before it was handled.
        ASSERT_TRUE (pressKeys ({ "Return" }));
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did nothing after the click";
        EXPECT_FALSE (live->mute.load()) << "Return muted the track again";
        if (live->mute.load() && c.click())
            runMessageLoopUntil ([&] { return ! live->mute.load(); }, 10000);
    }
}

// Escape while the chooser's name field has the focus, as it has when the chooser opens,
// closes the chooser without a choice, and Space plays afterwards.
TEST_F (KeyboardFocus, EscapeInTheNameFieldClosesTheChooser)
{
    seam.realChoosers = true;

    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();

    struct Case
    {
        const char* name;
        const char* keys;
    };
    const Case cases[] = { { "Importa audio", "ctrl+i" }, { "Salva con nome", "ctrl+shift+s" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (pressKeys ({ c.keys }));
        ASSERT_TRUE (runMessageLoopUntil ([] { return shownChooser() != nullptr; }, 10000)) << "no chooser opened";
        ASSERT_TRUE (runMessageLoopUntil (nameFieldHasFocus, 30000)) << "the name field never got the keyboard focus";

        ASSERT_TRUE (pressKeys ({ "Escape" }));
        EXPECT_TRUE (runMessageLoopUntil ([] { return shownChooser() == nullptr; }, 10000)) << "Escape left the chooser open";
        if (shownChooser() != nullptr)
            shownChooser()->exitModalState (0);
        const auto& tracks = project.session().tracks;
        EXPECT_TRUE (project.file() == juce::File() && std::all_of (tracks.begin(), tracks.end(), [] (const auto& t) { return t.clips.empty(); }))
            << "the cancelled chooser chose a file";

        ASSERT_TRUE (becameActive (window));
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did nothing after the chooser closed";
    }
}

// In the ZEV window a click on "CUE >", "< CUE" or the character filter leaves the keyboard
// focus where it was: Return after it opens no box and moves to no cue, and Space plays as in
// the main window. A text field still takes the focus from a click.
TEST_F (KeyboardFocus, AClickInTheAdrWindowLeavesTheKeysToTheCommands)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();
    std::vector<int> cues;
    for (int n = 1; n <= 3; ++n)
    {
        AdrCue cue;
        cue.number = n;
        cue.in = n * 96000;
        cue.out = cue.in + 48000;
        cue.character = n == 2 ? "MARIO" : "LUCIA";
        cues.push_back (project.cues().addCue (cue));
    }
    project.selector().setCurrentCue (cues[1]);

    main.showAdrWindow();
    auto* adrWindow = main.getToolWindows().adr.get();
    ASSERT_NE (adrWindow, nullptr);
    ASSERT_TRUE (becameActive (*adrWindow)) << "the window manager never activated the ZEV window";
    AdrPanelParts panel (*main.getToolWindows().adrPanel());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.nextButton.isShowing() && panel.characterBox.getNumItems() > 1; }, 10000));

    const auto current = [&project] { return project.selection().currentCue; };
    struct Case
    {
        const char* name;
        juce::Component& control;
        std::function<bool()> clicked;
    };
    const Case cases[] = {
        { "CUE >", panel.nextButton, [&] { return current() == cues[2]; } },
        { "< CUE", panel.previousButton, [&] { return current() == cues[1]; } },
        { "character filter", panel.characterBox, [&] { return panel.characterBox.isPopupActive(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (clickOn (c.control));
        ASSERT_TRUE (runMessageLoopUntil (c.clicked, 10000)) << "the click did nothing";
        if (panel.characterBox.isPopupActive())
        {
            ASSERT_TRUE (pressKeys ({ "Escape" }));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return ! panel.characterBox.isPopupActive(); }, 10000)) << "the box stayed open";
        }

        const auto cue = current();
        ASSERT_TRUE (pressKeys ({ "Return" }));
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did nothing after the click";
        EXPECT_FALSE (panel.characterBox.isPopupActive()) << "Return opened the character filter";
        EXPECT_EQ (current(), cue) << "Return moved to another cue";
        if (panel.characterBox.isPopupActive())
        {
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoopUntil ([&] { return ! panel.characterBox.isPopupActive(); }, 10000);
        }
    }

    ASSERT_TRUE (clickOn (panel.notesEditor));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel.notesEditor.hasKeyboardFocus (false); }, 10000))
        << "a click on the cue's notes did not give them the focus";
}

// A click on BYPASS in a built-in effect's editor (the De-esser on the master) bypasses the
// effect and leaves the keyboard focus where it was: Return after it does not switch BYPASS
// off again, and Space plays as in the main window.
TEST_F (KeyboardFocus, AClickOnAnEffectsBypassLeavesTheKeysToTheCommands)
{
    auto& window = *appWindow;
    auto& main = window.main();
    const auto master = main.getProject().session().master;
    main.getPluginHost().addBuiltin (master, BuiltinFx::Kind::deesser);
    ASSERT_TRUE (master->chain != nullptr && ! master->chain->slots.empty());
    const auto slot = master->chain->slots.back();
    main.getInsertWindows().openEditor (master, slot, "Master");
    ASSERT_EQ (openPluginWindows().size(), 1u);
    auto& editorWindow = *openPluginWindows().front();
    ASSERT_TRUE (becameActive (editorWindow)) << "the window manager never activated the effect's window";
    auto* editor = dynamic_cast<BuiltinEditor*> (editorWindow.getContentComponent());
    ASSERT_NE (editor, nullptr);

    ASSERT_TRUE (clickOn (editor->bypassButton));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slot->bypass.load(); }, 10000)) << "the click did not bypass the effect";
    ASSERT_TRUE (pressKeys ({ "Return" }));
    EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did nothing in the effect's window";
    EXPECT_TRUE (slot->bypass.load()) << "Return switched BYPASS off again";
}
