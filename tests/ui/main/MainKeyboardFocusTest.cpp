// Where the keys go in the main window as the program opens it (a document window with the
// system's title bar and the menu bar) and in its floating windows under a window manager:
// key presses and clicks are sent through the display with xdotool, as a user's keyboard and
// mouse make them. Space and Return must reach the window's commands at once after the
// start, after a chooser closed and after a click on a button or box in any window; a
// chooser takes a typed whole path at once and Escape closes it from its name field. A click
// on a part of the mixer leaves every command key to the commands as a click on the timeline
// does; Tab stops only on controls that show, and starts in a window that holds the focus
// itself.

#include "engine/AudioEngine.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/AdrPanelParts.h"
#include "support/AppWindow.h"
#include "support/ChannelStripParts.h"
#include "support/ClipMaker.h"
#include "support/FocusSweep.h"
#include "support/DisplayInput.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/PluginWindows.h"
#include "support/ProjectTestAccess.h"
#include "support/ScreenGrab.h"
#include "support/SessionFixtures.h"
#include "ui/dialogs/SettingsPanel.h"
#include "ui/fx/BuiltinEditor.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/Painting.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/ThemeList.h"
#include "ui/main/EditActions.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MixerPane.h"
#include "ui/main/ToolWindows.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerView.h"
#include "ui/timeline/TimelineView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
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

// In the ZEV window, with the cue's character being edited, a click on a label (TAKE,
// PERSONAGGIO) or on the panel's background ends the edit as leaving the field does: Space
// then plays, and the character is the one written.
TEST_F (KeyboardFocus, AClickBesideAFieldBeingEditedEndsTheEditAndSpacePlays)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();
    AdrCue cue;
    cue.number = 1;
    cue.in = 96000;
    cue.out = 144000;
    cue.character = "MARCO";
    project.selector().setCurrentCue (project.cues().addCue (cue));

    main.showAdrWindow();
    auto* adrWindow = main.getToolWindows().adr.get();
    ASSERT_NE (adrWindow, nullptr);
    ASSERT_TRUE (becameActive (*adrWindow)) << "the window manager never activated the ZEV window";
    auto& adrPanel = *main.getToolWindows().adrPanel();
    AdrPanelParts panel (adrPanel);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.characterEditor.isShowing() && panel.characterEditor.getText() == "MARCO"; }, 10000));

    // A point of the panel where nothing but the panel lies.
    juce::Point<int> background { -1, -1 };
    for (int y = 8; y < adrPanel.getHeight() && background.x < 0; y += 16)
        for (int x = 8; x < adrPanel.getWidth() && background.x < 0; x += 16)
            if (adrPanel.getComponentAt (x, y) == &adrPanel)
                background = { x, y };
    ASSERT_GE (background.x, 0) << "the panel shows no background";

    struct Case
    {
        const char* name;
        std::function<bool()> click;
    };
    const Case cases[] = {
        { "TAKE", [&] { return clickOn (panel.takeLabel); } },
        { "PERSONAGGIO", [&] { return clickOn (panel.characterLabel); } },
        { "background", [&] { return clickOn (adrPanel, background); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (clickOn (panel.characterEditor));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.characterEditor.hasKeyboardFocus (true); }, 10000))
            << "the field did not take the focus";
        ASSERT_TRUE (c.click());
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did not play after the click";
        EXPECT_EQ (panel.characterEditor.getText(), "MARCO");
        EXPECT_EQ (project.session().adrCues.front().character, "MARCO");
        EXPECT_FALSE (panel.characterEditor.hasKeyboardFocus (true)) << "the field kept the focus";
    }
}

// After Tab the control that holds the focus shows it: on the display a ring of the focus
// colour runs along its edge, which is gone with the focus, in the dark and the light theme.
TEST_F (KeyboardFocus, TheControlThatHoldsTheFocusShowsIt)
{
    // The program's look-and-feel, as the application installs it.
    theme::QuilloryLookAndFeel lookAndFeel;
    struct Installed
    {
        explicit Installed (juce::LookAndFeel& l) { juce::LookAndFeel::setDefaultLookAndFeel (&l); }
        ~Installed() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } installed (lookAndFeel);
    auto& window = *appWindow;
    auto& main = window.main();
    main.getProject().tracks().addTrack();
    main.getMixerPane().show (true);
    ASSERT_TRUE (runPostedMessageChain());

    for (const auto* theme : { "dark", "light" })
    {
        SCOPED_TRACE (theme);
        ASSERT_TRUE (theme::applyTheme (theme));
        main.grabKeyboardFocus();
        ASSERT_TRUE (runPostedMessageChain());

        // The first button, box or slider Tab reaches (a text field shows its caret), as the
        // display shows it with the focus.
        const auto onAControl = [] {
            auto* c = juce::Component::getCurrentlyFocusedComponent();
            return c != nullptr && c->isShowing()
                   && (dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::ComboBox*> (c) != nullptr
                       || dynamic_cast<juce::Slider*> (c) != nullptr);
        };
        for (int tabs = 0; tabs < 12 && ! onAControl(); ++tabs)
        {
            auto* before = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_TRUE (pressKeys ({ "Tab" }));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() != before; }, 10000))
                << "Tab moved the focus nowhere";
        }
        ASSERT_TRUE (onAControl()) << "Tab reached no control";
        juce::Component::SafePointer<juce::Component> control (juce::Component::getCurrentlyFocusedComponent());
        SCOPED_TRACE (typeid (*control).name() + std::string (" ") + control->getName().toStdString());
        const auto area = control->getScreenBounds();
        juce::Image with;
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            const auto shot = grabScreen (area);
            const bool settled = with.isValid() && samePixels (shot, with);
            with = shot;
            return settled;
        }, 10000)) << "the control's pixels never settled";
        ASSERT_TRUE (control->hasKeyboardFocus (true));

        // The focus gone, as a click on the background takes it.
        main.grabKeyboardFocus();
        juce::Image without;
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            without = grabScreen (area);
            return ! samePixels (without, with);
        }, 10000)) << "the control looks the same without the focus";

        // What differs is a ring of the focus colour along its edge.
        const auto ring = [] (const juce::Image& picture) {
            int inColour = 0, edge = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    if (x < 3 || y < 3 || x >= picture.getWidth() - 3 || y >= picture.getHeight() - 3)
                    {
                        ++edge;
                        const auto c = picture.getPixelAt (x, y);
                        const auto focus = theme::ringColoursOf (theme::colourTable.blue).light;
                        if (std::abs (c.getRed() - focus.getRed()) + std::abs (c.getGreen() - focus.getGreen())
                                + std::abs (c.getBlue() - focus.getBlue()) < 48)
                            ++inColour;
                    }
            return edge > 0 ? (float) inColour / (float) edge : 0.0f;
        };
        EXPECT_GT (ring (with), 0.3f) << "the control holding the focus shows no ring of the focus colour";
        EXPECT_LT (ring (without), 0.05f) << "the control shows the focus colour without the focus";
    }
    theme::applyTheme ("dark");
}

namespace
{
/** The part of the component that shows on the screen: its bounds within every component
    around it (a strip scrolled out of the mixer's view shows nothing). */
juce::Rectangle<int> shownArea (const juce::Component& component)
{
    auto area = component.getScreenBounds();
    for (auto* around = component.getParentComponent(); around != nullptr; around = around->getParentComponent())
        area = area.getIntersection (around->getScreenBounds());
    return component.isShowing() ? area : juce::Rectangle<int>();
}

/** A point of root, in its coordinates, whose part is the one predicate takes. */
std::optional<juce::Point<int>> pointOn (juce::Component& root, const std::function<bool (juce::Component&, juce::Point<int>)>& predicate)
{
    for (int y = 4; y < root.getHeight(); y += 8)
        for (int x = 4; x < root.getWidth(); x += 8)
            if (auto* part = root.getComponentAt (x, y); part != nullptr && predicate (*part, part->getLocalPoint (&root, juce::Point<int> (x, y))))
                return juce::Point<int> (x, y);
    return std::nullopt;
}

juce::String focusedName()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? typeid (*focused).name() + juce::String (" ") + focused->getName() : juce::String ("nothing");
}
} // namespace

// With a mixer that scrolls (fourteen tracks), a click on a part of the mixer that takes no
// keys (its background, a strip's name, a meter, the loudness panel) leaves the command keys
// as a click on the timeline does: Home goes to 0, End to the session's end, the arrows step
// by a frame, Up, Down and Return move nothing, Space plays; the mixer does not scroll.
TEST_F (KeyboardFocus, AfterAClickOnTheMixerTheKeysDoWhatTheyDoAfterAClickOnTheTimeline)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();
    for (int i = 0; i < 14; ++i)
        project.tracks().addTrack();
    const auto rate = (juce::int64) project.getSampleRate();
    fieldsOf (project).session.tracks[0].clips.push_back (makeClip (fieldsOf (project).nextClipId++, makeAsset ("voce", 20 * rate), 0, 20 * rate));
    project.sendChangeMessage();
    main.getMixerPane().show (true);
    auto& mixer = *main.getMixerPane().view();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return mixer.trackStrips.size() == 14 && mixer.isShowing(); }, 10000));
    ASSERT_TRUE (runPostedMessageChain());   // the layout that follows the mixer's showing
    auto& viewport = mixer.viewport;
    ASSERT_TRUE (viewport.getHorizontalScrollBar().isVisible()) << "the mixer does not scroll";

    const auto end = project.contentEndSample();
    const auto frame = EditActions::oneFrame (project);
    const auto second = EditActions::oneSecond (project);
    const auto start = 5 * rate;
    ASSERT_EQ (end, 20 * rate);
    // The strips scrolled halfway, so that a scroll by any key shows.
    const auto middle = (viewport.getViewedComponent()->getWidth() - viewport.getViewWidth()) / 2;
    ASSERT_GT (middle, 0);

    auto& transport = main.getEngine().transport;
    const auto shownStrip = [&]() -> ChannelStrip* {
        for (auto& strip : mixer.trackStrips)
            if (shownArea (*strip) == strip->getScreenBounds())
                return strip.get();
        return nullptr;
    };
    struct Click
    {
        const char* name;
        std::function<bool()> click;
        juce::Component* takes;   // where the keys go after it
    };
    auto& timeline = main.getTimeline();
    const Click clicks[] = {
        { "timeline", [&] {
              const auto point = pointOn (timeline, [&] (juce::Component& part, juce::Point<int> local) {
                  return &part == &timeline && timeline.hitAt (local).kind == timeline::HitKind::emptyLane;
              });
              return point.has_value() && clickOn (timeline, *point);
          }, &timeline },
        { "mixer background", [&] {
              const auto point = pointOn (mixer, [&] (juce::Component& part, juce::Point<int>) { return &part == &mixer || &part == &mixer.content; });
              return point.has_value() && clickOn (mixer, *point);
          }, &main },
        { "strip name", [&] {
              auto* strip = shownStrip();
              return strip != nullptr && clickOn (*strip, parts (*strip).namePlate.getCentre());
          }, &main },
        { "strip meter", [&] {
              auto* strip = shownStrip();
              return strip != nullptr && clickOn (parts (*strip).meter);
          }, &main },
        { "loudness panel", [&] {
              const auto point = pointOn (mixer.loudnessPanel, [&] (juce::Component& part, juce::Point<int>) { return &part == &mixer.loudnessPanel; });
              return point.has_value() && clickOn (mixer.loudnessPanel, *point);
          }, &main },
    };
    // Each key, then Shift+Right (a second on) as the sign that it was handled.
    struct Key
    {
        const char* name;
        juce::int64 goesTo;
    };
    const Key keys[] = {
        { "Home", 0 }, { "End", end }, { "Right", start + frame }, { "Left", start - frame },
        { "Up", start }, { "Down", start }, { "Return", start },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.name);
        viewport.setViewPosition (middle, 0);
        ASSERT_TRUE (c.click());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return c.takes->hasKeyboardFocus (false); }, 10000))
            << "after the click the focus is on " << focusedName();

        for (const auto& k : keys)
        {
            SCOPED_TRACE (k.name);
            transport.locate (start);
            ASSERT_TRUE (pressKeys ({ k.name, "shift+Right" }));
            EXPECT_TRUE (runMessageLoopUntil ([&] { return transport.nextPosition() == k.goesTo + second; }, 10000))
                << "the play position is at " << transport.nextPosition() << ", not " << k.goesTo + second;
            EXPECT_EQ (viewport.getViewPositionX(), middle) << "the key scrolled the mixer";
            viewport.setViewPosition (middle, 0);
        }
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did not play and stop";
        EXPECT_EQ (viewport.getViewPositionX(), middle) << "Space scrolled the mixer";
    }
}

// Tab's first stop in the main window, and the few after it, are controls, fields or the
// timeline, showing on the screen; never the mixer's scrolling area, which shows nothing of
// its own.
TEST_F (KeyboardFocus, TabStopsOnlyOnControlsThatShow)
{
    auto& window = *appWindow;
    auto& main = window.main();
    for (int i = 0; i < 14; ++i)
        main.getProject().tracks().addTrack();
    main.getMixerPane().show (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getMixerPane().view()->trackStrips.size() == 14; }, 10000));
    ASSERT_TRUE (runPostedMessageChain());
    main.grabKeyboardFocus();

    for (int tab = 1; tab <= 6; ++tab)
    {
        SCOPED_TRACE ("Tab " + std::to_string (tab));
        auto* before = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_TRUE (pressKeys ({ "Tab" }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() != before; }, 10000))
            << "Tab moved the focus nowhere from " << focusedName();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (isControlOrField (*focused) || dynamic_cast<juce::ListBox*> (focused) != nullptr || focused == &main.getTimeline())
            << "Tab stopped on " << focusedName();
        EXPECT_FALSE (shownArea (*focused).isEmpty()) << "Tab stopped on " << focusedName() << ", which shows nowhere";
    }
}

// Tab and Shift+Tab in the ZEV window and in Impostazioni (opened with Ctrl+,) right after
// they open and after a click on their background, where the window itself holds the focus:
// Tab goes to the first control, Shift+Tab to the last (the one Tab leaves for the first).
TEST_F (KeyboardFocus, TabStartsInTheAdrWindowAndInImpostazioni)
{
    auto& window = *appWindow;
    auto& main = window.main();
    struct Case
    {
        const char* name;
        std::function<juce::Component*()> open;
        std::function<void()> close;
    };
    const auto modal = [] { return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()); };
    const Case cases[] = {
        { "ZEV window", [&]() -> juce::Component* {
              main.showAdrWindow();
              return main.getToolWindows().adr.get();
          }, [&] { main.getToolWindows().closeAdrWindow(); } },
        { "Impostazioni", [&]() -> juce::Component* {
              if (! pressKeys ({ "ctrl+comma" }) || ! runMessageLoopUntil ([&] { return modal() != nullptr; }, 30000))
                  return nullptr;
              return modal();
          }, [&] {
              if (auto* dialog = modal())
                  dialog->exitModalState (0);
              runMessageLoopUntil ([&] { return modal() == nullptr; }, 10000);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* opened = c.open();
        ASSERT_NE (opened, nullptr) << "the window did not open";
        auto& shown = dynamic_cast<juce::ResizableWindow&> (*opened);
        ASSERT_TRUE (becameActive (shown)) << "the window manager never activated the window";
        auto& content = *shown.getContentComponent();

        const auto stopInWindow = [&] {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused != nullptr && shown.isParentOf (focused)
                   && (isControlOrField (*focused) || dynamic_cast<juce::ListBox*> (focused) != nullptr);
        };
        const auto press = [&] (const char* key, const std::function<bool()>& done) {
            return pressKeys ({ key }) && runMessageLoopUntil (done, 10000);
        };
        // A point of the content itself if it shows, else of a part that takes no keys.
        const auto free = freePoints (content, [&] (juce::Component& part, juce::Point<int>) { return ! part.getWantsKeyboardFocus(); });
        ASSERT_FALSE (free.empty()) << "the window shows no background";
        const auto onContent = std::find_if (free.begin(), free.end(), [&] (juce::Point<int> p) { return content.getComponentAt (p) == &content; });
        const auto background = onContent != free.end() ? *onContent : free.front();
        const auto clickBackground = [&] {
            return clickOn (content, background)
                   && runMessageLoopUntil ([&] { return ! stopInWindow(); }, 10000);
        };

        ASSERT_FALSE (stopInWindow()) << "a control holds the focus as the window opens: " << focusedName();
        EXPECT_TRUE (press ("Tab", stopInWindow)) << "Tab right after the opening moved the focus to no control; it is on " << focusedName();
        juce::Component::SafePointer<juce::Component> first (juce::Component::getCurrentlyFocusedComponent());
        const auto onFirst = [&] { return first != nullptr && first->hasKeyboardFocus (false); };

        ASSERT_TRUE (clickBackground()) << "the click on the background left the focus on " << focusedName();
        EXPECT_TRUE (press ("Tab", onFirst)) << "Tab after a click on the background went to " << focusedName();

        ASSERT_TRUE (clickBackground()) << "the click on the background left the focus on " << focusedName();
        EXPECT_TRUE (press ("shift+Tab", stopInWindow)) << "Shift+Tab after a click on the background went to " << focusedName();
        const auto last = focusedName();
        // The last control: Tab goes from it round to the first.
        EXPECT_TRUE (press ("Tab", onFirst)) << "Shift+Tab went to " << last << ", which Tab leaves for " << focusedName();

        c.close();
        ASSERT_TRUE (becameActive (window));
    }
}

// On every page of Impostazioni Tab goes from control to control and round again: no
// scrolling area of a page holds the focus on its own, out of reach of the rows' controls.
TEST_F (KeyboardFocus, TabGoesThroughTheControlsOfEveryPageOfImpostazioni)
{
    auto& main = appWindow->main();
    ASSERT_TRUE (pressKeys ({ "ctrl+comma" }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getDialogs().settingsDialog() != nullptr; }, 30000));
    juce::Component::SafePointer<juce::DialogWindow> dialog (main.getDialogs().settingsDialog());
    ASSERT_TRUE (becameActive (*dialog)) << "the window manager never activated Impostazioni";
    auto* panel = dynamic_cast<SettingsPanel*> (dialog->getContentComponent());
    ASSERT_NE (panel, nullptr);
    auto& tabs = panel->getTabs();

    for (int page = 0; page < tabs.getNumTabs(); ++page)
    {
        SCOPED_TRACE (tabs.getTabNames()[page].toStdString());
        tabs.setCurrentTabIndex (page);
        dialog->grabKeyboardFocus();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return dialog->hasKeyboardFocus (false); }, 10000));

        std::vector<juce::Component*> stops;
        for (int presses = 0; presses < 60; ++presses)
        {
            auto* before = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_TRUE (pressKeys ({ "Tab" }));
            if (! runMessageLoopUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() != before; }, 10000))
            {
                EXPECT_GT (presses, 0) << "Tab moved the focus nowhere from " << focusedName();
                break;   // a page of one stop
            }
            auto* stop = juce::Component::getCurrentlyFocusedComponent();
            if (stop == nullptr || std::find (stops.begin(), stops.end(), stop) != stops.end())
                break;
            stops.push_back (stop);
            EXPECT_TRUE (dialog->isParentOf (stop) && stop->isShowing()
                         && (isControlOrField (*stop) || dynamic_cast<juce::ListBox*> (stop) != nullptr))
                << "Tab stopped on " << focusedName();
        }
        EXPECT_FALSE (stops.empty()) << "Tab reached no control";
    }
    dialog->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getDialogs().settingsDialog() == nullptr; }, 10000));
}
