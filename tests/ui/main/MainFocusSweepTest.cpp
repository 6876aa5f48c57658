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
#include "support/FocusSweep.h"
#include "support/DisplayInput.h"
#include "support/MessageLoop.h"
#include "support/PluginWindows.h"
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

/** The main window as the sweeps take it: three tracks, one routed to the first bus so that
    its strip shows, cues, and the mixer shown tall enough for whole strips with their insert
    slots (its splitter dragged up). */
void showTheMixer (AppWindow& appWindow)
{
    auto& main = appWindow.main();
    auto& project = main.getProject();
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
        << "the mixer is " << main.getMixerPane().height() << " px high";
    ASSERT_TRUE (runPostedMessageChain());
    auto* busStrip = stripOf (main, project.session().groups[0].get());
    ASSERT_TRUE (busStrip != nullptr && busStrip->isShowing()) << "no bus strip shows";
}

/** The main window's points that lie in the mixer (strips, bus, master, loudness panel). */
std::vector<juce::Point<int>> mixerPoints (MainComponent& main)
{
    auto* mixer = main.getMixerPane().view();
    return freePoints (main, [mixer] (juce::Component& part, juce::Point<int>) {
        return mixer != nullptr && (&part == mixer || mixer->isParentOf (&part));
    });
}
} // namespace

TEST_F (KeyboardFocus, ASweepOfClicksAndReturnOverEveryWindowPressesNoControl)
{
    auto& window = *appWindow;
    auto& main = window.main();
    auto& project = main.getProject();
    showTheMixer (window);
    if (HasFatalFailure())
        return;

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

// After one, two or three Tabs a control of the mixer (or a field) holds the focus; a click on
// a part of the mixer that takes no focus takes it away, and the Return after it presses
// nothing.
TEST_F (KeyboardFocus, AfterTabsAClickOnAPartOfTheMixerTakesTheFocusFromTheControl)
{
    auto& window = *appWindow;
    auto& main = window.main();
    showTheMixer (window);
    if (HasFatalFailure())
        return;

    // Every other point of the mixer's grid, 128 px apart along its rows: its strips, bus,
    // master and loudness panel all lie among them.
    std::vector<juce::Point<int>> points;
    for (const auto& point : mixerPoints (main))
        if ((point.x / 64 + point.y / 64) % 2 == 0)
            points.push_back (point);
    EXPECT_GT (points.size(), 20u) << "the sweep reaches too little of the mixer";
    SweepWay way;
    way.tabsBefore = [] (int index) { return 1 + index % 3; };
    way.spaceEvery = 0;
    EXPECT_EQ (sweep ("mixer after Tabs", main, main, points, way), (int) points.size());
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
