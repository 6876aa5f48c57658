// The session check and the dubbing checklist of a real main component: both commands
// open their dialogs, the check records whether the session passed, a real delivery export
// marks stage 7, both marks go when another session is opened, the jumps (also to a cue
// deleted since) and the checklist's actions.

#include "export/ExportOptions.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/CheckPanel.h"
#include "ui/export/WorkflowPanel.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Gives the topmost modal component, or null when there is none or when it is not a DialogWindow.
// With one dialog over another, it is the upper one.
juce::DialogWindow* modalDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Members are built in the order they are declared, and that order matters: fresh settings and the
// server switch come before the main component that starts with them.
struct CheckWindow
{
    CheckWindow()
    {
        // Handles what the start posted and then drops its boxes, so the tests can count boxes
        // from zero.
        EXPECT_TRUE (runPostedMessages()) << "what the start posted was never handled";
        seam.boxes.clear();
    }

    /** Runs a command from its menu and returns the content of the dialog it opened. */
    template <typename PanelType>
    PanelType* open (int menuIndex, const juce::String& menuName, int id, const juce::String& text)
    {
        const auto item = commandItem (static_cast<juce::MenuBarModel&> (main).getMenuForIndex (menuIndex, menuName), id);
        EXPECT_EQ (item.text, text);
        EXPECT_TRUE (choose (item));
        // The dialog comes on a later message, so the loop runs until one is modal. An earlier
        // dialog has to be closed first: it would satisfy this wait at once and be returned in
        // place of the new one.
        if (! runMessageLoopUntil ([] { return modalDialog() != nullptr; }, 2000))
            return nullptr;
        // Stored before the content is checked, so close() can still dismiss a dialog whose
        // content is of another type and for which null is returned.
        window = modalDialog();
        return dynamic_cast<PanelType*> (window->getContentComponent());
    }

    check::Panel* openCheck()
    {
        return open<check::Panel> (0, "File", CommandIds::checkSession, "Controlla la sessione prima della consegna...");
    }

    workflow::Panel* openWorkflow()
    {
        return open<workflow::Panel> (8, "Aiuto", CommandIds::dubbingWorkflow, "Flusso di lavoro del doppiaggio");
    }

    void close()
    {
        // Ending the modal state does not delete the window at once; the wait ends when the
        // SafePointer turns null. Panel pointers obtained from open() must not be used after this.
        if (window != nullptr)
            window->exitModalState (0);
        runMessageLoopUntil ([this] { return window == nullptr; }, 2000);
    }

    /** A track of that role on its own bus with half a second of tone. */
    int trackWithClip (const juce::String& name, int role)
    {
        auto& p = main.getProject();
        const int id = p.tracks().addTrack();
        // Writes straight into the track instead of going through commands. The role serves as
        // track type and as output bus alike, so role 0 gives a track without a bus, which the
        // check reports.
        auto* track = writableTrack (p, id);
        track->name = name;
        track->live->trackType = role;
        track->live->outBus = role;
        track->clips.push_back (makeClip (fieldsOf (p).nextClipId++, makeAsset ("tono", 24000, 2), 0, 24000));
        return id;
    }

    // The comma expression runs freshSettings() as part of the member initialisation, ahead of the
    // main component; the bool itself carries nothing.
    const bool settingsFresh = (freshSettings(), true);
    const JackServerSwitch noServer { "quillory-no-server" };
    MainComponent main;
    dialogs::TestSeam seam;
    juce::File folder = scratchFolder();
    // Turns null by itself when the dialog is deleted, which is what close() waits for.
    juce::Component::SafePointer<juce::DialogWindow> window;
};
} // namespace

TEST (MainCheck, TheCheckAndTheDeliveryMarkTheSessionUntilAnotherIsOpened)
{
    CheckWindow w;
    auto& p = w.main.getProject();
    juce::String error;
    const auto other = w.folder.getChildFile ("Altra.qly");
    // Saved while the session is still empty, so that a different session is ready to be opened at
    // the end.
    ASSERT_TRUE (p.files().saveCopy (other, error)) << error;

    auto* panel = w.openCheck();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (w.window->getName(), "Controllo della sessione");
    EXPECT_EQ (panel->getWidth(), 640);
    EXPECT_EQ (panel->getHeight(), 420);
    EXPECT_TRUE (w.window->isResizable());
    ASSERT_EQ (panel->getNumRows(), 1);
    EXPECT_EQ (panel->getIssues()[0].text, "La sessione e' vuota: nessun clip e nessun cue.");
    EXPECT_EQ (panel->summary.getText(), "0 errori, 1 avviso");
    // A single warning, without any error, is enough for the session not to count as checked.
    EXPECT_FALSE (w.main.getContext().checks.wasSessionChecked());
    w.close();

    // A clean session passes.
    w.trackWithClip ("Mix", 1);
    // The dialog was closed and is opened again to have the session checked anew with the clip in
    // it.
    panel = w.openCheck();
    ASSERT_NE (panel, nullptr);
    // A session without problems still has one row, which carries the good news; the number of
    // rows alone does not tell whether the check passed.
    ASSERT_EQ (panel->getNumRows(), 1);
    EXPECT_EQ (panel->getIssues()[0].text, "Nessun problema trovato.");
    EXPECT_EQ (panel->summary.getText(), "Tutto a posto.");
    EXPECT_FALSE (panel->relinkButton.isVisible());
    EXPECT_TRUE (w.main.getContext().checks.wasSessionChecked());
    w.close();

    // A delivery package exported for real.
    fieldsOf (p).currentFile = w.folder.getChildFile ("Film.qly");
    const auto out = w.folder.getChildFile ("uscita");
    ASSERT_TRUE (out.createDirectory());
    // The seam stands in for the user: the folder request gets the output folder and each question
    // gets answer 1, so the export runs through without a click.
    w.seam.choose = [out] (const dialogs::FileRequest&) { return juce::Array<juce::File> { out }; };
    w.seam.answer = [] (const dialogs::Question&) { return 1; };
    ExportOptions delivery;
    delivery.delivery = true;
    w.main.getExports().runExport (delivery);
    // Waits for the question as well as for the end of the export. A question must have come for
    // the failure text on the next line to read the last one.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! w.seam.questions.empty() && w.main.getExports().runningExport() == nullptr; }, 120000));
    ASSERT_TRUE (w.main.getExports().deliveryWasExported()) << w.seam.questions.back().message;

    auto* checklist = w.openWorkflow();
    ASSERT_NE (checklist, nullptr);
    EXPECT_EQ (w.window->getName(), "Flusso di lavoro del doppiaggio");
    EXPECT_EQ (checklist->getWidth(), 560);
    EXPECT_EQ (checklist->getHeight(), 392);
    EXPECT_FALSE (w.window->isResizable());
    ASSERT_EQ (checklist->getSteps().size(), 7u);
    // Steps count from 0: index 5 is stage 6, the check that passed above, and index 6 is stage 7,
    // the delivery.
    EXPECT_TRUE (checklist->getSteps()[5].done);
    EXPECT_EQ (checklist->getSteps()[6].status, "consegna esportata in questa sessione");
    w.close();

    // Another session opened clears both marks.
    fieldsOf (p).modified = false;
    w.main.getSession().openFile (other);
    // The new file name alone is not enough: the pending jobs must be done too before the marks
    // are read.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.file() == other && p.getPendingJobs() == 0; }, 30000));
    EXPECT_FALSE (w.main.getContext().checks.wasSessionChecked());
    EXPECT_FALSE (w.main.getExports().deliveryWasExported());
    checklist = w.openWorkflow();
    ASSERT_NE (checklist, nullptr);
    EXPECT_EQ (checklist->getSteps()[6].status, "MIX, stem e rapporto");
    EXPECT_FALSE (checklist->getSteps()[5].done);
    w.close();
}

TEST (MainCheck, JumpsAndChecklistActions)
{
    CheckWindow w;
    auto& p = w.main.getProject();
    // Role 0 means no bus, so the check gives this track a row of its own with cue id 0.
    const int unassigned = w.trackWithClip ("Rumori", 0);
    // Two cues to redo, alike but for their number: one stays for the jump, the other is deleted
    // while the dialog is open. Both belong to Anna, which matters for the tracks made further
    // down.
    AdrCue redo;
    redo.number = 4;
    redo.character = "Anna";
    redo.status = CueStatus::ToRedo;
    redo.in = 5 * (juce::int64) p.getSampleRate();
    redo.out = redo.in + 24000;
    const int kept = p.cues().addCue (redo);
    redo.number = 5;
    const int deleted = p.cues().addCue (redo);

    auto* panel = w.openCheck();
    ASSERT_NE (panel, nullptr);
    // Finds the row of an issue by its two ids, where 0 stands for none, and returns -1 if there
    // is no such issue. The assertions below rule out -1 before the rows are used.
    auto rowOf = [panel] (int cueId, int trackId) {
        const auto& issues = panel->getIssues();
        for (size_t i = 0; i < issues.size(); ++i)
            if (issues[i].cueId == cueId && issues[i].trackId == trackId)
                return (int) i;
        return -1;
    };
    ASSERT_GE (rowOf (kept, 0), 0);
    ASSERT_GE (rowOf (deleted, 0), 0);
    ASSERT_GE (rowOf (0, unassigned), 0);

    // No selection: nothing.
    const int currentTrack = p.selection().currentTrack;
    panel->goToButton.triggerClick();
    // The click is only posted. Without handling it first, the checks that nothing happened would
    // pass before the button had done anything.
    ASSERT_TRUE (runPostedMessages()) << "the click was never handled";
    EXPECT_EQ (p.selection().currentCue, 0);
    EXPECT_EQ (p.selection().currentTrack, currentTrack);
    EXPECT_FALSE (w.main.commandStatus().adrWindow);

    // A cue deleted since the dialog opened: nothing happens.
    p.cues().removeCues ({ deleted });
    panel->list.selectRow (rowOf (deleted, 0));
    panel->goToButton.triggerClick();
    ASSERT_TRUE (runPostedMessages()) << "the click was never handled";
    EXPECT_EQ (p.selection().currentCue, 0);
    EXPECT_FALSE (w.main.commandStatus().adrWindow);

    panel->list.selectRow (rowOf (0, unassigned));
    panel->goToButton.triggerClick();
    // Here a result is expected, so the loop waits for the result itself and not just for the
    // messages posted so far.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.selection().currentTrack == unassigned; }, 30000)) << "the unassigned track was never chosen";
    EXPECT_EQ (p.selection().currentTrack, unassigned);

    panel->list.selectRow (rowOf (kept, 0));
    panel->goToButton.triggerClick();
    // The jump to a cue has two effects, the current cue and the open window, and they need not
    // come in the same message.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return p.selection().currentCue == kept && w.main.commandStatus().adrWindow; }, 30000))
        << "the kept cue never showed in the ZEV window";
    EXPECT_EQ (p.selection().currentCue, kept);
    EXPECT_TRUE (w.main.commandStatus().adrWindow);
    EXPECT_NE (w.window, nullptr) << "the dialog stays open";
    w.close();
    // Closed so that stage 4 below has to open it again; otherwise the check there would be true
    // before the click.
    w.main.closeAdrWindow();

    // Stage 3 makes the characters' tracks once.
    auto* checklist = w.openWorkflow();
    ASSERT_NE (checklist, nullptr);
    EXPECT_EQ (checklist->getSteps()[2].status, "ancora nessuna traccia per i personaggi");
    checklist->buttonOf (2).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.seam.boxes.size() == 1; }, 30000));
    // One track, because the only cue left is Anna's.
    EXPECT_EQ (w.seam.boxes[0].message, "1 traccia Dialoghi creata, una per personaggio.");
    EXPECT_NE (p.findTrack (fieldsOf (p).session.tracks.back().id), nullptr);
    EXPECT_EQ (fieldsOf (p).session.tracks.back().name, "Anna");
    // The second click finds Anna's track already there, so it creates nothing and says why.
    checklist->buttonOf (2).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.seam.boxes.size() == 2; }, 30000));
    EXPECT_EQ (w.seam.boxes[1].message, "Non c'e' nulla da creare: servono dei cue con i personaggi, oppure le tracce esistono gia'.");

    // Stage 4 shows the ZEV window; stage 6 opens the check over the checklist.
    checklist->buttonOf (3).triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return w.main.commandStatus().adrWindow; }, 30000)) << "the ZEV window never showed";
    EXPECT_TRUE (w.main.commandStatus().adrWindow);
    // A pointer to the checklist kept apart, to tell it from the check that opens on top of it.
    juce::Component::SafePointer<juce::DialogWindow> checklistWindow (w.window);
    checklist->buttonOf (5).triggerClick();
    // A modal dialog is there already, so the wait asks for one that is not the checklist.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return modalDialog() != nullptr && modalDialog() != checklistWindow.getComponent(); }, 30000));
    EXPECT_NE (dynamic_cast<check::Panel*> (modalDialog()->getContentComponent()), nullptr);
    modalDialog()->exitModalState (0);
    // Once the check is gone, the checklist is the topmost modal dialog again.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return modalDialog() == checklistWindow.getComponent(); }, 30000))
        << "the check never closed over the checklist";
    // The check came from the checklist's button and not through open(), so window still means the
    // checklist and this closes the right one.
    w.close();
    w.main.closeAdrWindow();
}
