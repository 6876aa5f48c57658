// The command table without a window: every command in one row with its action and its
// state rule, and the rules as what they are, pure functions of the status record.

#include "ui/main/CommandTable.h"
#include "ui/main/MenuBarLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace vesk;
using namespace vesk::commands;

namespace
{
/** The ARA editor, which the Linux build never has: the only row without an action. */
const std::set<int> notBuiltHere {
    CommandIds::editWithAraPlugin,
};
} // namespace

// One walk over table() carries the order check from row to row through previous, and compares
// each row with what find and isBound say of the same id. The expectations do not stop the walk,
// so one run reports the faults of several rows. The menu bar is then checked against the same
// table, where a command of 0 marks an entry that runs nothing and is passed over.
TEST (CommandTable, EveryCommandStandsInOneRowWithItsAction)
{
    // One below the first id, so that a first row with exactly firstId passes the strict
    // comparison. A table without rows would leave this value in place and be caught by the check
    // against lastId after the loop.
    int previous = firstId - 1;
    for (const auto& row : table())
    {
        // Strictly greater, so a repeated id fails as well as one out of order, while a gap
        // passes: after 12, another 12 or an 11 fails and 14 is accepted.
        EXPECT_GT (row.id, previous) << "ids ascend, each once";
        previous = row.id;
        // The addresses are compared, not the contents: find has to give back the row that stands
        // in the table itself, so a lookup that returned an equal copy would fail. Two rows with
        // one id would fail here too, since find can give only one of them.
        EXPECT_EQ (find (row.id), &row) << row.id;
        EXPECT_NE (row.category, nullptr);
        EXPECT_NE (juce::String::fromUTF8 (row.name), "") << row.id;
        // Checked in both directions: isBound may neither claim a command whose row has no action
        // nor deny one that has.
        EXPECT_EQ (isBound (row.id), row.run != nullptr) << row.id;
        // An equality of two conditions, so it also works both ways. A row without an action fails
        // unless its id is in notBuiltHere, and a row listed there fails as soon as it gets an
        // action, which means the set has to be changed together with the table.
        EXPECT_EQ (row.run != nullptr, notBuiltHere.count (row.id) == 0) << row.id << " " << row.name << ": bound unless still to be built";
        // A rule is optional, and a row without one is accepted whether or not it has an action.
        if (row.rule != nullptr)
            EXPECT_NE (row.run, nullptr) << row.id << ": a rule of a command that does nothing";
    }
    // With the ids strictly ascending from firstId, this makes lastId the id of the last row: a
    // command added at the end of the table has to move lastId too.
    EXPECT_EQ (previous, lastId);

    // The menus name only commands of the table.
    for (const auto& menu : menus::menuBar())
        for (const auto& entry : menu.entries)
            if (entry.command != 0)
                EXPECT_NE (find (entry.command), nullptr) << menu.name << " " << entry.command;
}

TEST (CommandRules, StatesArePureFunctionsOfTheStatus)
{
    // One command under one status. The same id may come in several cases, often once with the
    // untouched status and once with a field set, so that the change of state can be put down to
    // that field.
    struct Case
    {
        int id;
        // Changes a Status that is otherwise at its defaults, so those defaults are part of what
        // is expected: undo with nothing set must come out inactive.
        std::function<void (Status&)> set;
        // Two independent results: toggleVideo with videoShown but without hasVideo is expected
        // ticked and yet inactive.
        bool active, ticked;
        const char* name;   // empty: the table's name
    };
    // Some cases set a neighbouring field to prove that the rule does not read it: toggleSnap
    // stays unticked when only follow is set, and joinSelectedClips stays inactive with 3 selected
    // clips until joinableTracks is 1. Others mark a limit: crossfadeClips is inactive with 1
    // selected clip and active with 2, while setSyncPoint is active with 1 and inactive with 2.
    const Case cases[] = {
        { CommandIds::saveVersion, [] (Status&) {}, false, false, "" },
        { CommandIds::sessionVersions, [] (Status& s) { s.hasFile = true; }, true, false, "" },
        { CommandIds::undo, [] (Status&) {}, false, false, "" },
        { CommandIds::undo, [] (Status& s) { s.canUndo = true; }, true, false, "" },
        { CommandIds::redo, [] (Status& s) { s.canUndo = true; }, false, false, "" },
        { CommandIds::deleteSelection, [] (Status& s) { s.selectedClips = 1; }, true, false, "" },
        { CommandIds::deleteSelection, [] (Status&) {}, false, false, "" },
        { CommandIds::crossfadeClips, [] (Status& s) { s.selectedClips = 1; }, false, false, "" },
        { CommandIds::crossfadeClips, [] (Status& s) { s.selectedClips = 2; }, true, false, "" },
        { CommandIds::setSyncPoint, [] (Status& s) { s.selectedClips = 2; }, false, false, "" },
        { CommandIds::setSyncPoint, [] (Status& s) { s.selectedClips = 1; }, true, false, "" },
        { CommandIds::rangeLoop, [] (Status&) {}, false, false, "" },
        { CommandIds::rangeLoop, [] (Status& s) { s.range = true; }, true, false, "" },
        { CommandIds::playStop, [] (Status&) {}, true, false, "Play" },
        { CommandIds::playStop, [] (Status& s) { s.playing = true; }, true, false, "Stop" },
        { CommandIds::pauseResume, [] (Status& s) { s.paused = true; }, true, true, "Riprendi" },
        { CommandIds::pauseResume, [] (Status&) {}, true, false, "Pausa" },
        { CommandIds::toggleRecord, [] (Status& s) { s.recording = true; }, true, true, "Ferma registrazione" },
        { CommandIds::recordCue, [] (Status&) {}, false, false, "Registra il cue selezionato" },
        { CommandIds::recordCue, [] (Status& s) { s.currentCue = true; }, true, false, "Registra il cue selezionato" },
        { CommandIds::recordCue, [] (Status& s) { s.recordingCue = true; }, true, false, "Ferma la registrazione del cue" },
        { CommandIds::nextCue, [] (Status&) {}, false, false, "" },
        { CommandIds::exportActiveTakes, [] (Status& s) { s.hasCues = true; }, true, false, "" },
        { CommandIds::toggleVideoDetached, [] (Status&) {}, false, false, "Stacca la finestra video" },
        { CommandIds::toggleVideoDetached, [] (Status& s) { s.hasVideo = s.videoDetached = true; }, true, false, "Aggancia la finestra video" },
        { CommandIds::separateStems, [] (Status&) {}, false, false, "" },
        { CommandIds::separateStems, [] (Status& s) { s.selectedClips = 1; }, true, false, "" },
        { CommandIds::splitVoices, [] (Status& s) { s.selectedClips = 1; }, false, false, "" },
        { CommandIds::splitVoices, [] (Status& s) { s.selectedClips = 1; s.separatedDialogue = true; }, true, false, "" },
        { CommandIds::autoDucking, [] (Status&) {}, true, false, "" },
        { CommandIds::levelTrackVolume, [] (Status&) {}, true, false, "" },
        { CommandIds::detectVideoCuts, [] (Status&) {}, false, false, "" },
        { CommandIds::detectVideoCuts, [] (Status& s) { s.hasVideo = true; }, true, false, "" },
        { CommandIds::relinkMedia, [] (Status&) {}, false, false, "" },
        { CommandIds::relinkMedia, [] (Status& s) { s.missingMedia = true; }, true, false, "" },
        { CommandIds::toolZoom, [] (Status& s) { s.tool = 4; }, true, true, "" },
        { CommandIds::toolSelect, [] (Status& s) { s.tool = 4; }, true, false, "" },
        { CommandIds::timeWarpApply, [] (Status& s) { s.warpPending = true; }, true, false, "" },
        { CommandIds::cycleMarkerFromLoop, [] (Status& s) { s.loopOn = true; }, false, false, "" },
        { CommandIds::cycleMarkerFromLoop, [] (Status& s) { s.loopRange = true; }, true, false, "" },
        { CommandIds::toggleReferenceTrack, [] (Status& s) { s.currentTrackReference = true; }, false, false, "" },
        { CommandIds::toggleReferenceTrack, [] (Status& s) { s.currentTrack = s.currentTrackReference = true; }, true, true, "" },
        { CommandIds::addTrackPlugin, [] (Status&) {}, false, false, "" },
        { CommandIds::cycleAutoFades, [] (Status&) {}, true, false, "Dissolvenze automatiche: spente (clic per cambiare)" },
        { CommandIds::cycleAutoFades, [] (Status& s) { s.autoFadeMs = 25; }, true, false, "Dissolvenze automatiche: 25 ms (clic per cambiare)" },
        { CommandIds::toggleSessionNotes, [] (Status& s) { s.notesWindow = true; }, true, true, "" },
        { CommandIds::toggleMtcSync, [] (Status& s) { s.mtcChasing = true; }, true, true, "" },
        { CommandIds::toggleMtcSync, [] (Status& s) { s.surfaceListening = true; }, true, false, "" },
        { CommandIds::toggleMidiController, [] (Status& s) { s.surfaceListening = true; }, true, true, "" },
        { CommandIds::toggleMidiController, [] (Status& s) { s.mtcChasing = true; }, true, false, "" },
        { CommandIds::toggleMixer, [] (Status& s) { s.mixerShown = true; }, true, true, "" },
        { CommandIds::toggleSnap, [] (Status& s) { s.snap = true; }, true, true, "" },
        { CommandIds::toggleSnap, [] (Status& s) { s.follow = true; }, true, false, "" },
        { CommandIds::toggleFollow, [] (Status& s) { s.follow = true; }, true, true, "" },
        { CommandIds::toggleFollow, [] (Status& s) { s.snap = true; }, true, false, "" },
        { CommandIds::tallerTracks, [] (Status&) {}, true, false, "" },
        { CommandIds::shorterTracks, [] (Status&) {}, true, false, "" },
        { CommandIds::toggleVideo, [] (Status& s) { s.videoShown = true; }, false, true, "" },
        { CommandIds::toggleVideo, [] (Status& s) { s.hasVideo = true; }, true, false, "" },
        { CommandIds::videoEarlier, [] (Status&) {}, false, false, "" },
        { CommandIds::videoEarlier, [] (Status& s) { s.hasVideo = true; }, true, false, "" },
        { CommandIds::videoLater, [] (Status& s) { s.videoShown = true; }, false, false, "" },
        { CommandIds::videoLater, [] (Status& s) { s.hasVideo = true; }, true, false, "" },
        { CommandIds::newSession, [] (Status& s) { s.recording = s.playing = true; }, true, false, "" },
        { CommandIds::userManualOtherLanguage, [] (Status&) {}, true, false, "User manual (English)" },
        { CommandIds::userManualOtherLanguage, [] (Status& s) { s.englishInterface = true; }, true, false, "Manuale utente (italiano)" },
        { CommandIds::exportMarkersCsv, [] (Status&) {}, false, false, "" },
        { CommandIds::exportMarkersCsv, [] (Status& s) { s.hasMarkers = true; }, true, false, "" },
        { CommandIds::joinSelectedClips, [] (Status& s) { s.selectedClips = 3; }, false, false, "" },
        { CommandIds::joinSelectedClips, [] (Status& s) { s.joinableTracks = 1; }, true, false, "" },
        { CommandIds::collectMedia, [] (Status&) {}, true, false, "" },
        { CommandIds::exportVideoWithMix, [] (Status&) {}, false, false, "" },
        { CommandIds::exportVideoWithMix, [] (Status& s) { s.hasVideo = true; }, true, false, "" },
        { CommandIds::exportTrackArchive, [] (Status&) {}, true, false, "" },
    };
    for (const auto& c : cases)
    {
        // Made anew for each case, so no field set by one case reaches the next and their order
        // does not matter.
        Status status;
        c.set (status);
        const auto* row = find (c.id);
        // Fatal, because the row is dereferenced below. It ends the whole test, so the cases after
        // an unknown id are not run.
        ASSERT_NE (row, nullptr) << c.id;
        const auto state = stateOf (*row, status);
        EXPECT_EQ (state.active, c.active) << row->name;
        EXPECT_EQ (state.ticked, c.ticked) << row->name;
        // An empty expectation is compared as well: a rule that gives a name of its own where the
        // table's should stand fails. With autoFadeMs at 25 the name must contain "25 ms", and at
        // its default "spente".
        EXPECT_EQ (state.name, c.name) << row->name;
    }
}
