// A sweep of real clicks over whole windows, as a user's mouse makes them through the display
// (xdotool): every point of a grid no more than 64 px apart that lies on a part which does
// nothing of its own on a click (a panel's or a strip's background, a meter, a read-out, an
// empty area, a track's header), each click followed by Return, and some by Space twice.
// Return then presses nothing: no button, toggle, box or slider of any window changes, no
// strip's switch, no window or menu opens; and Space plays and stops. The windows: the main
// window with the mixer shown (track, bus and master strips, the loudness panel, the
// timeline), the ZEV window, a built-in effect's editor and the Info Line window; and the
// main window after the add-effect dialog was cancelled and after each of them closed.

#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/AppWindow.h"
#include "support/ChannelStripParts.h"
#include "support/DisplayInput.h"
#include "support/MessageLoop.h"
#include "support/PluginWindows.h"
#include "support/PointerMoves.h"
#include "ui/adr/StarRating.h"
#include "ui/fx/InsertWindows.h"
#include "ui/main/InfoLineWindow.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MidiWindows.h"
#include "ui/main/MixerPane.h"
#include "ui/main/ToolWindows.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/EqWindow.h"
#include "ui/mixer/InsertButton.h"
#include "ui/mixer/MixerView.h"
#include "ui/timeline/TimelineView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace vesk;
using namespace vesk::test;

using KeyboardFocus = ActiveMainWindow;   // the main window, active under a window manager

namespace
{
constexpr int gridStep = 64;

/** A part whose click does something of its own: a control, a text field, a table, the menu
    bar, an insert slot, the stars of a rating (or anything inside one of them). */
bool actsOnAClick (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (dynamic_cast<const juce::Button*> (c) != nullptr || dynamic_cast<const juce::ComboBox*> (c) != nullptr
            || dynamic_cast<const juce::Slider*> (c) != nullptr || dynamic_cast<const juce::TextEditor*> (c) != nullptr
            || dynamic_cast<const juce::ListBox*> (c) != nullptr || dynamic_cast<const juce::MenuBarComponent*> (c) != nullptr
            || dynamic_cast<const InsertButton*> (c) != nullptr || dynamic_cast<const StarRating*> (c) != nullptr)
            return true;
        if (auto* label = dynamic_cast<const juce::Label*> (c); label != nullptr && label->isEditable())
            return true;
    }
    return false;
}

/** The timeline's parts a click only selects or places the playhead on: its empty area,
    the tracks' headers and lanes, the ruler. Not the switches, knobs and menus painted in
    the headers, nor clips and markers. */
bool timelinePartIsFree (TimelineView& view, juce::Point<int> local)
{
    using timeline::HitKind;
    const auto kind = view.hitAt (local).kind;
    return kind == HitKind::none || kind == HitKind::header || kind == HitKind::headerBody || kind == HitKind::emptyLane
           || kind == HitKind::ruler;
}

/** What every control on the desktop shows, by control: a button's toggle, a box's choice
    and list, a slider's value; and a line for the windows and modal components open and for
    every strip's switches in the model. */
class ControlStates
{
public:
    explicit ControlStates (Project& project)
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window->isShowing())
                read (*window, window->getName());

        lines["desktop"] = juce::String (juce::TopLevelWindow::getNumTopLevelWindows()) + " windows, "
                           + juce::String (juce::ModalComponentManager::getInstance()->getNumModalComponents()) + " modal";
        const auto& s = project.session();
        std::vector<std::pair<juce::String, const TrackLive*>> strips { { "master", s.master.get() } };
        for (const auto& track : s.tracks)
            strips.push_back ({ "track " + track.name, track.live.get() });
        for (size_t i = 0; i < s.groups.size(); ++i)
            strips.push_back ({ "bus " + juce::String ((int) i + 1), s.groups[i].get() });
        for (const auto& [name, live] : strips)
            lines["model " + name] = juce::String::formatted ("mute %d solo %d invert %d mono %d dim %d limiter %d armed %d monitor %d bus %d",
                                                              (int) live->mute.load(), (int) live->solo.load(), (int) live->invert.load(),
                                                              (int) live->mono.load(), (int) live->dim.load(), (int) live->limiter.load(),
                                                              (int) live->armed.load(), (int) live->monitor.load(), live->outBus.load());
    }

    /** What differs from an earlier reading, a line each; controls that came or went are
        not compared (a panel may rebuild its rows). */
    juce::String changesSince (const ControlStates& before) const
    {
        juce::StringArray changes;
        for (const auto& [key, line] : lines)
            if (auto found = before.lines.find (key); found != before.lines.end() && found->second != line)
                changes.add (found->second + "  ->  " + line);
        return changes.joinIntoString ("\n");
    }

private:
    void read (juce::Component& component, const juce::String& window)
    {
        auto* tip = dynamic_cast<juce::TooltipClient*> (&component);
        const auto where = window + " | " + component.getName() + " " + (tip != nullptr ? tip->getTooltip() : juce::String());
        const auto key = juce::String::toHexString ((juce::pointer_sized_int) &component);
        if (auto* button = dynamic_cast<juce::Button*> (&component))
            lines[key] = where + " [" + button->getButtonText() + "] " + (button->getToggleState() ? "on" : "off");
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
            lines[key] = where + " box " + juce::String (box->getSelectedId()) + (box->isPopupActive() ? " open" : "");
        else if (auto* slider = dynamic_cast<juce::Slider*> (&component))
            lines[key] = where + " slider " + juce::String (slider->getValue());
        for (auto* child : component.getChildren())
            if (child->isVisible())
                read (*child, window);
    }

    std::map<juce::String, juce::String> lines;
};

/** The parts of a window to click: the grid's points on its content, on the screen, that
    lie on a part doing nothing of its own on a click, in the content's coordinates. */
std::vector<juce::Point<int>> freePoints (juce::Component& content, std::function<bool (juce::Component&, juce::Point<int>)> alsoFree)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    std::vector<juce::Point<int>> points;
    for (int y = gridStep / 2; y < content.getHeight(); y += gridStep)
        for (int x = gridStep / 2; x < content.getWidth(); x += gridStep)
        {
            if (! screen.reduced (2).contains (content.localPointToGlobal (juce::Point<int> (x, y))))
                continue;
            auto* part = content.getComponentAt (x, y);
            if (part == nullptr || ! part->isShowing() || actsOnAClick (*part))
                continue;
            if (alsoFree != nullptr && ! alsoFree (*part, part->getLocalPoint (&content, juce::Point<int> (x, y))))
                continue;
            points.push_back ({ x, y });
        }
    return points;
}

/** Clicks at each point of the window's content, then presses Return, and every eighth
    time Space twice; after each, nothing may have changed. Returns how many points it
    clicked. */
int sweep (const char* windowName, juce::Component& content, MainComponent& main, const std::vector<juce::Point<int>>& points)
{
    PointerMoves moves;
    auto& project = main.getProject();
    auto* peer = content.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << windowName << " is on no window";
        return 0;
    }
    const auto window = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());

    ControlStates before (project);
    int clicked = 0;
    for (const auto& point : points)
    {
        const auto inWindow = peer->getComponent().getLocalPoint (&content, point);
        auto* part = content.getComponentAt (point);
        auto* holder = part != nullptr ? part->getParentComponent() : nullptr;
        const auto what = juce::String (windowName) + " at " + point.toString() + " on "
                          + (part != nullptr ? typeid (*part).name() + juce::String (" ") + part->getName() : juce::String ("nothing"))
                          + (holder != nullptr ? juce::String (" in ") + typeid (*holder).name() : juce::String());
        SCOPED_TRACE (what.toStdString());

        // The click, Return and a step aside, in one go; the step is the sign that the
        // program has had them all.
        const auto aside = inWindow + juce::Point<int> (1, 0);
        if (! sendDisplayInput ({ "mousemove", "--window", window, juce::String (inWindow.x), juce::String (inWindow.y),
                                  "mousedown", "1", "sleep", "0.05", "mouseup", "1",
                                  "keydown", "Return", "sleep", "0.05", "keyup", "Return",
                                  "mousemove", "--window", window, juce::String (aside.x), juce::String (aside.y) }))
            break;
        EXPECT_TRUE (moves.reached (peer->getComponent().localPointToGlobal (aside), window, aside)) << "the program never had the click and Return";
        EXPECT_TRUE (runPostedMessageChain());   // what a pressed button posts

        const ControlStates after (project);
        EXPECT_EQ (after.changesSince (before), "") << "the click and Return changed a control";
        before = after;   // one change is told once

        if (++clicked % 8 == 1)
        {
            EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did not play and stop";
            // The transport's buttons follow at the next tick of the window's timer.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return ControlStates (project).changesSince (before).isEmpty(); }, 10000))
                << "after play and stop the controls show otherwise: " << ControlStates (project).changesSince (before);
        }
    }
    return clicked;
}

template <typename Predicate>
juce::Component* findShowing (juce::Component& root, Predicate predicate)
{
    if (root.isShowing() && predicate (root))
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findShowing (*child, predicate))
            return found;
    return nullptr;
}

/** Sweeps the content of a floating window once the window manager has activated it: at
    least `least` points, every one of them clicked. */
void sweepWindow (const char* name, juce::ResizableWindow& window, MainComponent& main, size_t least)
{
    ASSERT_TRUE (becameActive (window)) << "the window manager never activated the " << name;
    auto& content = *window.getContentComponent();
    const auto points = freePoints (content, {});
    EXPECT_GE (points.size(), least) << name;
    EXPECT_EQ (sweep (name, content, main, points), (int) points.size());
}

/** Return in the main window after it came back to the front: nothing changes. */
void returnInTheMainWindowChangesNothing (AppWindow& window, const char* after)
{
    SCOPED_TRACE (after);
    auto& main = window.main();
    ASSERT_TRUE (becameActive (window));
    const ControlStates before (main.getProject());
    ASSERT_TRUE (pressKeys ({ "Return" }));
    EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did not play and stop";   // so Return was had before
    // The transport's buttons follow the stop at the next tick of the window's timer.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ControlStates (main.getProject()).changesSince (before).isEmpty(); }, 10000))
        << "Return changed a control: " << ControlStates (main.getProject()).changesSince (before);
}
} // namespace

TEST_F (KeyboardFocus, ASweepOfClicksAndReturnOverEveryWindowPressesNoControl)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();

    // Three tracks, one routed to the first bus so that its strip shows, and cues.
    for (int i = 0; i < 3; ++i)
        project.tracks().addTrack();
    project.session().tracks.back().live->outBus.store (1);
    for (int n = 1; n <= 3; ++n)
    {
        AdrCue cue;
        cue.number = n;
        cue.in = n * 96000;
        cue.out = cue.in + 48000;
        cue.character = "LUCIA";
        project.cues().addCue (cue);
    }
    project.sendChangeMessage();
    main.getMixerPane().show (true);
    const auto* master = project.session().master.get();
    ASSERT_TRUE (runMessageLoopUntil ([&] { auto* strip = stripOf (main, master); return strip != nullptr && strip->isShowing(); }, 10000));
    ASSERT_TRUE (runPostedMessageChain());   // the layout that follows the mixer's showing
    // The mixer tall enough for whole strips, with their insert slots: its splitter dragged up.
    {
        auto& splitter = main.getMixerPane().panelResizer;
        auto* peer = splitter.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto from = peer->getComponent().getLocalPoint (&splitter, splitter.getLocalBounds().getCentre());
        const auto window = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
        juce::StringArray drag { "mousemove", "--window", window, juce::String (from.x), juce::String (from.y), "mousedown", "1" };
        for (int up = 20; up <= 200; up += 20)
            drag.addArray ({ "mousemove", "--window", window, juce::String (from.x), juce::String (from.y - up), "sleep", "0.02" });
        drag.addArray ({ "mouseup", "1" });
        ASSERT_TRUE (sendDisplayInput (drag));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return main.getMixerPane().height() >= 480; }, 10000))
            << "the mixer is " << main.getMixerPane().height() << " px high; main " << main.getBounds().toString().toStdString() << " window " << main.getTopLevelComponent()->getBounds().toString().toStdString() << " timeline " << main.getTimeline().getBounds().toString().toStdString() << " from " << from.toString().toStdString() << " splitter " << splitter.getBounds().toString().toStdString() << " visible " << splitter.isShowing() << " at " << typeid (*peer->getComponent().getComponentAt (from)).name();
        ASSERT_TRUE (runPostedMessageChain());
    }
    auto* busStrip = stripOf (main, project.session().groups[0].get());
    ASSERT_TRUE (busStrip != nullptr && busStrip->isShowing()) << "no bus strip shows";

    // The main window, the mixer and the timeline among its parts.
    auto& timeline = main.getTimeline();
    const auto mainPoints = freePoints (main, [&] (juce::Component& part, juce::Point<int> local) {
        return &part != &timeline || timelinePartIsFree (timeline, local);
    });
    const auto inMixer = std::count_if (mainPoints.begin(), mainPoints.end(), [&] (juce::Point<int> p) {
        auto* part = main.getComponentAt (p);
        return part != nullptr && part->findParentComponentOfClass<ChannelStrip>() != nullptr;
    });
    EXPECT_GT (inMixer, 10) << "the sweep reaches too little of the mixer's strips";
    EXPECT_EQ (sweep ("main window", main, main, mainPoints), (int) mainPoints.size());

    // The add-effect dialog, opened from a free insert slot of a track and cancelled.
    {
        auto* slot = findShowing (main, [] (juce::Component& c) {
            auto* insert = dynamic_cast<InsertButton*> (&c);
            return insert != nullptr && insert->slot == nullptr && c.findParentComponentOfClass<ChannelStrip>() != nullptr;
        });
        ASSERT_NE (slot, nullptr);
        ASSERT_TRUE (clickOn (*slot));
        const auto dialogShown = [] {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr)
                    return true;
            return false;
        };
        ASSERT_TRUE (runMessageLoopUntil (dialogShown, 10000)) << "the add-effect dialog did not open";
        ASSERT_TRUE (pressKeys ({ "Escape" }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! dialogShown(); }, 10000)) << "Escape left the add-effect dialog open";
        returnInTheMainWindowChangesNothing (window, "the add-effect dialog cancelled");
    }

    // The ZEV window.
    main.showAdrWindow();
    auto* adrWindow = main.getToolWindows().adr.get();
    ASSERT_NE (adrWindow, nullptr);
    sweepWindow ("ZEV window", *adrWindow, main, 21);
    main.getToolWindows().closeAdrWindow();
    returnInTheMainWindowChangesNothing (window, "the ZEV window closed");

    // A built-in effect's editor: the De-esser on the master.
    const auto masterStrip = project.session().master;
    main.getPluginHost().addBuiltin (masterStrip, BuiltinFx::Kind::deesser);
    ASSERT_TRUE (masterStrip->chain != nullptr && ! masterStrip->chain->slots.empty());
    main.getInsertWindows().openEditor (masterStrip, masterStrip->chain->slots.back(), "Master");
    ASSERT_EQ (openPluginWindows().size(), 1u);
    sweepWindow ("effect editor", *openPluginWindows().front(), main, 4);
    openPluginWindows().front()->closeButtonPressed();
    ASSERT_TRUE (runMessageLoopUntil ([] { return openPluginWindows().empty(); }, 10000));
    returnInTheMainWindowChangesNothing (window, "the effect editor closed");

    // The Info Line window.
    main.getToolWindows().toggleInfoLine();
    auto* infoLine = main.getToolWindows().infoLine.get();
    ASSERT_NE (infoLine, nullptr);
    sweepWindow ("Info Line window", *infoLine, main, 4);
    main.getToolWindows().toggleInfoLine();
    ASSERT_FALSE (main.getToolWindows().infoLine.isOpen());
    returnInTheMainWindowChangesNothing (window, "the Info Line window closed");
}

// Every floating window hands the keys that nothing inside it uses to the main window's
// commands: active after it opened, Space plays and stops there.
TEST_F (KeyboardFocus, SpacePlaysInEveryFloatingWindow)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& tools = main.getToolWindows();
    auto& midi = main.getMidiWindows();
    const int trackId = main.getProject().tracks().addTrack();

    const auto eqWindow = [] () -> juce::Component* {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<EqWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return w;
        return nullptr;
    };
    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::function<juce::Component*()> shown;
        std::function<void()> close;
    };
    const Case cases[] = {
        { "script", [&] { tools.toggleScriptWindow(); }, [&] { return tools.script.get(); }, [&] { tools.toggleScriptWindow(); } },
        { "director's mix", [&] { tools.toggleDirectorWindow(); }, [&] { return tools.director.get(); }, [&] { tools.toggleDirectorWindow(); } },
        { "actor's headphones", [&] { tools.toggleCueWindow(); }, [&] { return tools.cue.get(); }, [&] { tools.toggleCueWindow(); } },
        { "theme colours", [&] { tools.toggleThemeEditor(); }, [&] { return tools.themeEditor.get(); }, [&] { tools.themeEditor.close(); } },
        { "session notes", [&] { tools.toggleSessionNotes(); }, [&] { return tools.notes.get(); }, [&] { tools.toggleSessionNotes(); } },
        { "Info Line", [&] { tools.toggleInfoLine(); }, [&] { return tools.infoLine.get(); }, [&] { tools.toggleInfoLine(); } },
        { "MTC", [&] { midi.toggleMtcWindow(); }, [&] { return midi.mtcWindow.get(); }, [&] { midi.toggleMtcWindow(); } },
        { "MIDI controller", [&] { midi.toggleSurfaceWindow(); }, [&] { return midi.surfaceWindow.get(); }, [&] { midi.toggleSurfaceWindow(); } },
        { "EQ", [&] { main.getMixerPane().view()->openEq (trackId); }, eqWindow, [&] {
              if (auto* w = dynamic_cast<EqWindow*> (eqWindow()); w != nullptr && w->onClose != nullptr)
                  w->onClose();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        auto* shown = c.shown();
        ASSERT_NE (shown, nullptr) << "the window did not open";
        ASSERT_TRUE (becameActive (*shown)) << "the window manager never activated the window";
        EXPECT_TRUE (spacePlaysAndStops (main)) << "Space did not play and stop";
        c.close();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return c.shown() == nullptr; }, 10000)) << "the window did not close";
        ASSERT_TRUE (becameActive (window));
    }
}
