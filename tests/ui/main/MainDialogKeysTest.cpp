// The keys in every dialog the program opens through its dialog helper, under a window
// manager, with clicks and keys sent through the display as a user's mouse and keyboard make
// them. A click on what takes no keys (a label, the background, a read-out), then Return,
// changes no control and no stored setting, and leaves the focus on no control; Escape closes
// an open list, or else the dialog, and never runs what the dialog is for; Return runs the
// dialog's default button ("Importa", "Aggiungi") once where it has one. The dialogs: each tab
// of Impostazioni, the audio settings, the session settings, the export, the cue import and the
// add-effect dialog.

#include "model/InsertChain.h"
#include "model/Project.h"
#include "support/AdrImportWindow.h"
#include "support/AppWindow.h"
#include "support/DisplayInput.h"
#include "support/FocusSweep.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "ui/dialogs/SettingsPanel.h"
#include "ui/main/CommandIds.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vesk;
using namespace vesk::test;

using KeyboardFocus = ActiveMainWindow;   // the main window, active under a window manager

namespace
{
juce::DialogWindow* shownDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** Runs the command as its menu does and waits until its dialog is the active window. */
juce::DialogWindow* openDialog (MainComponent& main, int command)
{
    EXPECT_TRUE (main.getCommandManager().invokeDirectly (command, false)) << "the command " << command << " did not run";
    if (! runMessageLoopUntil ([] { return shownDialog() != nullptr; }, 30000))
    {
        ADD_FAILURE() << "the command " << command << " opened no dialog";
        return nullptr;
    }
    auto* dialog = shownDialog();
    EXPECT_TRUE (becameActive (*dialog)) << "the window manager never activated " << dialog->getName();
    return dialog;
}

/** Escape through the display, and the dialog gone. */
void escapeCloses (juce::DialogWindow& dialog)
{
    juce::Component::SafePointer<juce::DialogWindow> safe (&dialog);
    ASSERT_TRUE (pressKeys ({ "Escape" }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr || ! safe->isShowing(); }, 10000)) << "Escape left the dialog open";
    EXPECT_TRUE (runMessageLoopUntil ([] { return shownDialog() == nullptr; }, 10000));
    EXPECT_TRUE (runPostedMessageChain());
}

/** The points of the dialog's content whose part lies inside `within`. */
std::vector<juce::Point<int>> pointsIn (juce::Component& content, juce::Component& within)
{
    return freePoints (content, [&within] (juce::Component& part, juce::Point<int>) {
        return &part == &within || within.isParentOf (&part);
    });
}

/** Clicks every free point of the dialog, each then Return, and checks it closes on Escape. */
void sweepThenEscape (const char* name, juce::DialogWindow& dialog, MainComponent& main, size_t least)
{
    SCOPED_TRACE (name);
    auto& content = *dialog.getContentComponent();
    const auto points = freePoints (content);
    EXPECT_GE (points.size(), least);
    SweepWay way;
    way.spaceEvery = 0;
    EXPECT_EQ (sweep (name, content, main, points, way), (int) points.size());
    escapeCloses (dialog);
}

int slotsOf (const std::shared_ptr<TrackLive>& live)
{
    return live->chain != nullptr ? (int) live->chain->slots.size() : 0;
}
} // namespace

// Each tab of Impostazioni, the audio settings, the session settings and the export: the
// clicks and Returns change nothing and Escape closes the dialog with nothing done.
TEST_F (KeyboardFocus, InADialogAClickThenReturnPressesNothingAndEscapeClosesIt)
{
    auto& main = appWindow->main();
    auto& project = main.getProject();
    const ControlStates start (project);

    // Impostazioni, tab by tab, each tab chosen with a click on it.
    if (auto* dialog = openDialog (main, CommandIds::showSettings))
    {
        auto* panel = dynamic_cast<SettingsPanel*> (dialog->getContentComponent());
        ASSERT_NE (panel, nullptr);
        auto& tabs = panel->getTabs();
        SweepWay way;
        way.spaceEvery = 0;
        for (int i = 0; i < tabs.getNumTabs(); ++i)
        {
            const auto tabName = tabs.getTabNames()[i];
            SCOPED_TRACE (tabName.toStdString());
            ASSERT_TRUE (clickOn (*tabs.getTabbedButtonBar().getTabButton (i)));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return tabs.getCurrentTabIndex() == i; }, 10000)) << "the click did not open the tab";
            auto* page = tabs.getCurrentContentComponent();
            ASSERT_NE (page, nullptr);
            const auto points = pointsIn (*panel, *page);
            EXPECT_GE (points.size(), 4u);
            EXPECT_EQ (sweep (("Impostazioni, " + tabName).toRawUTF8(), *panel, main, points, way), (int) points.size());
        }
        escapeCloses (*dialog);
    }

    if (auto* dialog = openDialog (main, CommandIds::audioSettings))
        sweepThenEscape ("Impostazioni audio", *dialog, main, 2);

    if (auto* dialog = openDialog (main, CommandIds::sessionSettings))
        sweepThenEscape ("Impostazioni sessione", *dialog, main, 4);
    EXPECT_FALSE (project.isModified()) << "Escape changed the session's settings";

    // The export asks for a session with sound.
    const auto tone = scratchFolder().getChildFile ("tono.wav");
    ASSERT_TRUE (writeAudioFile (tone, 48000.0, 1, 48000, sine (440.0, 48000.0)));
    bool imported = false;
    project.files().importFiles ({ tone }, -1, 0, [&imported] (juce::StringArray) { imported = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return imported; }, 30000));
    ASSERT_TRUE (becameActive (*appWindow));
    if (auto* dialog = openDialog (main, CommandIds::exportAudio))
        sweepThenEscape ("Esporta audio", *dialog, main, 4);
    EXPECT_EQ (project.getRunningJobs(), 0) << "Escape started the export";

    ASSERT_TRUE (becameActive (*appWindow));
    EXPECT_EQ (ControlStates (project).changesSince (start), "") << "the dialogs changed a control or a stored setting";
}

// The cue import ("Importa") and the add-effect dialog ("Aggiungi"): clicks on what takes no
// keys leave the focus on no control; Escape, also after a list was opened and closed, imports
// and adds nothing; Return after a click on the background presses the default button once.
TEST_F (KeyboardFocus, ReturnPressesADialogsDefaultButtonOnceAndEscapeNever)
{
    auto& main = appWindow->main();
    auto& project = main.getProject();

    const auto list = scratchFolder().getChildFile ("battute.csv");
    ASSERT_TRUE (list.replaceWithText ("Cue,Personaggio,In,Out,Battuta\n"
                                       "1,ANNA,01:00:10:00,01:00:12:00,Prima\n"
                                       "2,MARCO,01:00:20:00,01:00:22:00,Seconda\n"
                                       "3,ANNA,01:00:30:00,01:00:32:00,Terza\n"));
    seam.choose = [&list] (const dialogs::FileRequest&) { return juce::Array<juce::File> { list }; };
    const auto openImport = [&] { return openDialog (main, CommandIds::importCues); };
    const auto cues = [&] { return project.session().adrCues.size(); };
    SweepWay clicksOnly;
    clicksOnly.returnAfter = false;
    clicksOnly.spaceEvery = 0;

    {
        SCOPED_TRACE ("Importa cue ZEV, Escape");
        auto* dialog = openImport();
        ASSERT_NE (dialog, nullptr);
        auto& content = *dialog->getContentComponent();
        const auto points = freePoints (content);
        EXPECT_GE (points.size(), 4u);
        EXPECT_EQ (sweep ("Importa cue ZEV", content, main, points, clicksOnly), (int) points.size());
        escapeCloses (*dialog);
        EXPECT_EQ (cues(), 0u) << "Escape imported";
    }
    {
        SCOPED_TRACE ("Importa cue ZEV, a list opened and closed with Escape");
        auto* dialog = openImport();
        ASSERT_NE (dialog, nullptr);
        auto* import = openImportDialog();
        ASSERT_NE (import, nullptr);
        ASSERT_TRUE (clickOn (import->whatBox));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return import->whatBox.isPopupActive(); }, 10000)) << "the click did not open the list";
        ASSERT_TRUE (pressKeys ({ "Escape" }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! import->whatBox.isPopupActive(); }, 10000)) << "Escape left the list open";
        EXPECT_TRUE (runPostedMessageChain());
        EXPECT_EQ (shownDialog(), dialog) << "the Escape that closed the list closed the dialog";
        escapeCloses (*dialog);
        EXPECT_EQ (cues(), 0u) << "Escape imported";
    }
    {
        SCOPED_TRACE ("Importa cue ZEV, Return");
        auto* dialog = openImport();
        ASSERT_NE (dialog, nullptr);
        auto& content = *dialog->getContentComponent();
        const auto points = freePoints (content);
        ASSERT_FALSE (points.empty());
        EXPECT_EQ (sweep ("Importa cue ZEV", content, main, { points.front() }, clicksOnly), 1);
        ASSERT_TRUE (pressKeys ({ "Return" }));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return shownDialog() == nullptr && cues() > 0 && project.getRunningJobs() == 0; }, 30000))
            << "Return did not import";
        EXPECT_TRUE (runPostedMessageChain());
        EXPECT_EQ (cues(), 3u) << "the cues were imported once";
    }

    // The add-effect dialog of the current track.
    const int trackId = project.tracks().addTrack();
    project.selector().setCurrentTrack (trackId);
    const auto live = project.findTrack (trackId)->live;
    ASSERT_TRUE (becameActive (*appWindow));
    {
        SCOPED_TRACE ("Aggiungi effetto, Escape");
        auto* dialog = openDialog (main, CommandIds::addTrackPlugin);
        ASSERT_NE (dialog, nullptr);
        // The search field takes the keys once the dialog has opened.
        ASSERT_TRUE (runMessageLoopUntil ([] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; }, 10000));
        auto& content = *dialog->getContentComponent();
        const auto points = freePoints (content);
        EXPECT_GE (points.size(), 1u);
        EXPECT_EQ (sweep ("Aggiungi effetto", content, main, points, clicksOnly), (int) points.size());
        escapeCloses (*dialog);
        EXPECT_EQ (slotsOf (live), 0) << "Escape added an effect";
    }
    {
        SCOPED_TRACE ("Aggiungi effetto, Return");
        auto* dialog = openDialog (main, CommandIds::addTrackPlugin);
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr; }, 10000));
        auto& content = *dialog->getContentComponent();
        const auto points = freePoints (content);
        ASSERT_FALSE (points.empty());
        EXPECT_EQ (sweep ("Aggiungi effetto", content, main, { points.front() }, clicksOnly), 1);
        ASSERT_TRUE (pressKeys ({ "Return" }));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return shownDialog() == nullptr && slotsOf (live) > 0; }, 30000)) << "Return added nothing";
        EXPECT_TRUE (runPostedMessageChain());
        EXPECT_EQ (slotsOf (live), 1) << "the effect was added once";
    }
}
