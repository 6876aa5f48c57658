// Every floating window under a window manager (openbox), opened as a user opens it, several
// times, the first open after the start among them, while every core is busier than the
// program's own threads. What the X server gives the window's client is the window's own
// size, at least the least size its window takes, never the 128 x 128 of a window that was
// never sized, where the window was placed; the frame lies wholly in the manager's work area;
// the window manager is told the window's limits as they are, whatever frame it draws; and
// the content fills the window.

#include "base/Settings.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "support/AppWindow.h"
#include "support/ChannelStripParts.h"
#include "support/DisplayInput.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/PluginWindows.h"
#include "support/PointerMoves.h"
#include "support/ServerWindow.h"
#include "support/SessionFixtures.h"
#include "support/WebViewChild.h"
#include "ui/main/CommandIds.h"
#include "ui/main/ManualCommands.h"
#include "ui/main/MidiWindows.h"
#include "ui/main/MixerPane.h"
#include "ui/main/ToolWindows.h"
#include "ui/main/TransportStrip.h"
#include "ui/main/VideoPane.h"
#include "ui/manual/ManualWindow.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/EqWindow.h"
#include "ui/mixer/InsertButton.h"
#include "ui/mixer/MixerView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** Busy loops on every core while it lives: a machine as busy as a user's can be, or busier
    than the program's own threads. */
class BusyCores
{
public:
    explicit BusyCores (int loopsPerCore)
    {
        for (int i = 0; i < loopsPerCore * juce::jmax (1, juce::SystemStats::getNumCpus()); ++i)
            loops.emplace_back ([this] {
                while (! stop.load (std::memory_order_relaxed))
                    spins.fetch_add (1, std::memory_order_relaxed);
            });
    }
    ~BusyCores()
    {
        stop = true;
        for (auto& loop : loops)
            loop.join();
    }

private:
    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> spins { 0 };
    std::vector<std::thread> loops;
};

/** Chooses the command as the menu bar does, from the menu that holds it. */
bool fromMenu (MainComponent& main, int commandId)
{
    auto& bar = static_cast<juce::MenuBarModel&> (main);
    const auto names = bar.getMenuBarNames();
    for (int i = 0; i < names.size(); ++i)
        if (const auto item = commandItem (bar.getMenuForIndex (i, names[i]), commandId); item.itemID != 0)
            return choose (item);
    ADD_FAILURE() << "no menu holds the command " << commandId;
    return false;
}

template <typename Type>
Type* topLevelOf()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<Type*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return window;
    return nullptr;
}

juce::Point<int> sizeOf (juce::Rectangle<int> r) { return { r.getWidth(), r.getHeight() }; }

/** What is wrong with the window as the X server holds it, a line each; empty when the
    client has the size `own` at the place the window was opened at (give or take the
    frame the manager drew), at least `least`, with hints that allow it, its frame lies in
    the work area, and the program's window and content have that size too. */
juce::String problemsOf (juce::ResizableWindow& window, juce::Point<int> own, juce::Point<int> openedCentre, juce::Point<int> least)
{
    const auto server = readServerWindow (window);
    juce::StringArray problems;
    if (! server.viewable || ! server.frame.has_value())
        problems.add ("not shown in a frame");
    const auto size = sizeOf (server.area);
    if (size != own)
        problems.add ("the client is " + size.toString() + ", not " + own.toString());
    if (size.x < least.x || size.y < least.y)
        problems.add ("the client is under the least size " + least.toString());
    if (size == juce::Point<int> (128, 128))
        problems.add ("the client is 128 x 128");
    if (! server.hintsAllow (own))
        problems.add ("the window manager is told limits that leave out " + own.toString());
    if (server.minimum && (server.minimum->x < least.x || server.minimum->y < least.y))
        problems.add ("the window manager is told a least size under " + least.toString());
    if (const auto frame = server.frame.value_or (juce::BorderSize<int>());
        std::abs (server.area.getCentreX() - openedCentre.x) > frame.getLeftAndRight() + 1
        || std::abs (server.area.getCentreY() - openedCentre.y) > frame.getTopAndBottom() + 1)
        problems.add ("the client's centre " + server.area.getCentre().toString() + " is not where it opened, " + openedCentre.toString());
    if (! server.workArea.has_value())
        problems.add ("the window manager names no work area");
    else if (! server.workArea->contains (server.framed()))
        problems.add ("the frame " + server.framed().toString() + " is not wholly in the work area");
    if (sizeOf (window.getBounds()) != size)
        problems.add ("the program's window is " + sizeOf (window.getBounds()).toString());
    if (auto* content = window.getContentComponent();
        content == nullptr || content->getBounds() != window.getContentComponentBorder().subtractedFrom (window.getLocalBounds()))
        problems.add ("the content does not fill the window");
    if (problems.isEmpty())
        return {};
    return problems.joinIntoString ("; ") + " (" + server.describe() + ")";
}

/** A floating window and how a user opens and closes it. */
struct Opening
{
    const char* name;
    std::function<void()> open;
    std::function<juce::ResizableWindow*()> window;   // the window while it is open, else null
    std::function<void()> close;
    juce::Point<int> least;   // the least client size its window takes
    juce::Point<int> own {};  // its size when it opens; none: the size its opener gave it
};

/** Opens the window, waits until the window manager has shown it in a frame and the program
    has handled all that came of that, and checks what the X server holds; then closes it.
    The pointer's moves over a corner of the main window, which no floating window covers,
    tell when the program has had the events before them. */
void openAndCheck (const Opening& opening, int round, PointerMoves& moves, juce::Component& mainWindow)
{
    SCOPED_TRACE (juce::String (opening.name) + ", open " + juce::String (round + 1));
    opening.open();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return opening.window() != nullptr && opening.window()->isShowing(); }, 30000))
        << "the window did not open";
    auto& window = *opening.window();
    const auto own = opening.own != juce::Point<int>() ? opening.own : sizeOf (window.getBounds());
    const auto openedCentre = window.getScreenBounds().getCentre();

    const auto problems = [&] { return problemsOf (window, own, openedCentre, opening.least); };
    EXPECT_TRUE (runMessageLoopUntil ([&] { return problems().isEmpty(); }, 15000)) << problems();
    // The program has had every event the manager sent it on taking the window, and has
    // answered them: what the server holds then is what stays.
    ASSERT_TRUE (moves.moveTo (mainWindow, { 10, 10 })) << "the program never had the pointer's move";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return problems().isEmpty(); }, 15000)) << problems();

    opening.close();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return opening.window() == nullptr || ! opening.window()->isShowing(); }, 30000))
        << "the window did not close";
}

/** The strip's own size, the least its floating window takes. */
const juce::Point<int> stripSize { TransportStrip::contentWidth, TransportStrip::stripHeight };
} // namespace

TEST (WindowSizes, EveryFloatingWindowOpensAtItsOwnSizeAndPlaceUnderAWindowManagerOnABusyMachine)
{
    QUILLORY_REQUIRE_DISPLAY()
    dialogs::TestSeam seam;
    WindowManager windowManager;
    ASSERT_TRUE (windowManager.isRunning()) << "openbox never took over the test display";
    const JackServerSwitch noServer ("quillory-no-server");
    const auto film = scratchFolder().getChildFile ("sizes.mp4");
    ASSERT_TRUE (makeTestVideo (film, 2.0, 0));
    const BusyCores busy (2);
    PointerMoves moves;

    // The strip floating from the stored position, at two starts.
    for (int start = 0; start < 2; ++start)
    {
        AppWindow appWindow ([] { settings::write (settings::transportPos, 3); });
        ASSERT_TRUE (becameActive (appWindow));
        auto& main = appWindow.main();
        // The start's posted steps place the strip once the main window has its place.
        openAndCheck ({ "floating strip at the start", [] { ASSERT_TRUE (runPostedMessageChain()); },
                        [&] { return main.getStripWindow(); }, [&] { main.setStripPos (0); },
                        stripSize, stripSize },
                      start, moves, appWindow);
    }

    AppWindow appWindow;
    ASSERT_TRUE (becameActive (appWindow));
    auto& main = appWindow.main();
    auto& project = main.getProject();
    auto& tools = main.getToolWindows();
    auto& midi = main.getMidiWindows();

    // A track and the master with a built-in effect, in the mixer; a film.
    const int trackId = project.tracks().addTrack();
    const auto master = project.session().master;
    main.getPluginHost().addBuiltin (master, BuiltinFx::Kind::deesser);
    ASSERT_TRUE (master->chain != nullptr && ! master->chain->slots.empty());
    main.getMixerPane().show (true);
    // A selected clip for the sample editor.
    project.clips().replaceTrackClips (project.session().tracks.size() - 1,
                                       { makeClip (1, makeAsset ("Battuta", 96000), 48000, 96000) });
    project.selector().setSelectedClips ({ 1 });
    const auto* track = project.findTrack (trackId);
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (project.session().tracks.back().id, trackId);
    const auto* trackLive = track->live.get();
    ASSERT_TRUE (runMessageLoopUntil ([&] { auto* s = stripOf (main, trackLive); return s != nullptr && s->isShowing(); }, 10000));
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        auto* s = stripOf (main, master.get());
        return s != nullptr && parts (*s).insertButtons[0].isShowing();
    }, 10000)) << "the master's insert slots do not show";
    {
        bool attached = false;
        project.files().setVideo (film, [&] (juce::String error) {
            attached = true;
            EXPECT_TRUE (error.isEmpty()) << error;
        });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return attached; }, 120000));
    }

    const auto eqWindow = [] { return topLevelOf<EqWindow>(); };
    const auto effectWindow = [] () -> juce::ResizableWindow* {
        const auto open = openPluginWindows();
        return open.empty() ? nullptr : open.front();
    };
    const auto manualWindow = [&] () -> juce::ResizableWindow* { return main.getManual().window(); };
    const std::vector<Opening> openings {
        { "floating strip from the menu",
          [&] {
              ASSERT_TRUE (clickOn (main.getStrip().stripMenuButton));
              ASSERT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 10000))
                  << "the strip's menu did not open";
              // The header, then "Sotto il mixer", "Sopra il mixer", "In alto", "Staccata".
              ASSERT_TRUE (pressKeys ({ "Down", "Down", "Down", "Down", "Return" }));
          },
          [&] { return main.getStripWindow(); }, [&] { main.setStripPos (0); }, stripSize, stripSize },
        { "sample editor", [&] { fromMenu (main, CommandIds::openSampleEditor); }, [&] { return tools.sampleEditor.get(); },
          [&] { tools.sampleEditor.get()->closeButtonPressed(); }, { 720, 300 } },
        { "ZEV window", [&] { fromMenu (main, CommandIds::showAdrWindow); }, [&] { return tools.adr.get(); },
          [&] { tools.closeAdrWindow(); }, { 860, 600 } },
        { "effect editor", [&] { ASSERT_TRUE (clickOn (parts (*stripOf (main, master.get())).insertButtons[0])); }, effectWindow,
          [&] { openPluginWindows().front()->closeButtonPressed(); }, {} },
        { "EQ window", [&] { ASSERT_TRUE (clickOn (parts (*stripOf (main, trackLive)).eqButton)); }, eqWindow,
          [&] { eqWindow()->onClose(); }, {} },
        { "Info Line", [&] { fromMenu (main, CommandIds::toggleInfoLine); }, [&] { return tools.infoLine.get(); },
          [&] { fromMenu (main, CommandIds::toggleInfoLine); }, { 640, 150 } },
        { "actor's headphones", [&] { fromMenu (main, CommandIds::toggleActorHeadphones); }, [&] { return tools.cue.get(); },
          [&] { fromMenu (main, CommandIds::toggleActorHeadphones); }, {} },
        { "script reader", [&] { fromMenu (main, CommandIds::toggleScriptReader); }, [&] { return tools.script.get(); },
          [&] { fromMenu (main, CommandIds::toggleScriptReader); }, { 480, 320 } },
        { "director's mix", [&] { fromMenu (main, CommandIds::toggleDirectorMix); }, [&] { return tools.director.get(); },
          [&] { fromMenu (main, CommandIds::toggleDirectorMix); }, { 360, 240 } },
        { "MTC", [&] { fromMenu (main, CommandIds::toggleMtcSync); }, [&] { return midi.mtcWindow.get(); },
          [&] { fromMenu (main, CommandIds::toggleMtcSync); }, {} },
        { "MIDI controller", [&] { fromMenu (main, CommandIds::toggleMidiController); }, [&] { return midi.surfaceWindow.get(); },
          [&] { fromMenu (main, CommandIds::toggleMidiController); }, {} },
        { "session notes", [&] { fromMenu (main, CommandIds::toggleSessionNotes); }, [&] { return tools.notes.get(); },
          [&] { fromMenu (main, CommandIds::toggleSessionNotes); }, {} },
        { "media pool", [&] { fromMenu (main, CommandIds::toggleMediaPool); }, [&] { return tools.pool.get(); },
          [&] { fromMenu (main, CommandIds::toggleMediaPool); }, { 640, 240 } },
        { "detached video", [&] { fromMenu (main, CommandIds::toggleVideoDetached); }, [&] { return main.getVideoPane().window.get(); },
          [&] { fromMenu (main, CommandIds::toggleVideoDetached); }, { 480, 360 } },
    };

    for (int round = 0; round < 3; ++round)
        for (const auto& opening : openings)
        {
            openAndCheck (opening, round, moves, appWindow);
            ASSERT_TRUE (becameActive (appWindow));
        }

    // The manual, where WebKitGTK can show it: hidden when closed, shown again.
    if (manual::webViewAvailable())
    {
        const WebViewChildByExec byExec;
        const Opening manual { "manual", [&] { fromMenu (main, CommandIds::userManual); }, manualWindow,
                               [&] { main.getManual().window()->closeButtonPressed(); }, { 640, 420 } };
        for (int round = 0; round < 3; ++round)
            openAndCheck (manual, round, moves, appWindow);
        main.getManual().closeWindows();
    }
}
