/*
 * Keeps the main window's commands in one static table and answers questions about them by id. For
 * a given id, find returns the row, stateOf runs the row's rule on a status record to get name,
 * active and tick, and the row's action works on the parts held in the CommandContext. Rules read
 * nothing but the record; an action changes the parts themselves, and the change shows in the
 * state once a new record is taken. Rows listed without an action get theirs from withBindings.
 * The rows must stand in ascending id order, because find searches them by halves.
 */
#include "ui/main/CommandTable.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "fx/PluginHost.h"
#include "model/EditMode.h"
#include "model/Project.h"
#include "ui/dialogs/DeleteClipsQuestion.h"
#include "ui/fx/InsertWindows.h"
#include "ui/main/AdrActions.h"
#include "ui/main/CheckActions.h"
#include "ui/main/ClipBatchActions.h"
#include "ui/main/CommandContext.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/EditActions.h"
#include "ui/main/EditBar.h"
#include "ui/main/ExportActions.h"
#include "ui/main/ImportActions.h"
#include "ui/main/MainDialogs.h"
#include "ui/main/MainToolbar.h"
#include "ui/main/ManualCommands.h"
#include "ui/main/MidiWindows.h"
#include "ui/main/MixerPane.h"
#include "ui/main/ProcessingActions.h"
#include "ui/main/ReconformActions.h"
#include "ui/main/RecordingController.h"
#include "ui/main/RelinkActions.h"
#include "ui/main/SessionLifecycle.h"
#include "ui/main/ToolWindows.h"
#include "ui/main/TransportController.h"
#include "ui/main/VersionActions.h"
#include "ui/main/VideoCutActions.h"
#include "ui/main/VideoPane.h"
#include "ui/timeline/TimelineView.h"
#include "ui/timeline/menus/TimelineDialogs.h"

#include <algorithm>

namespace vesk::commands
{

namespace
{
using C = CommandIds;
using Main = CommandContext;

//==============================================================================
// The state rules: pure functions of the status record.

void hasFile (const Status& s, CommandState& c) { c.active = s.hasFile; }
// Like its neighbours down to separatedDialogueSelected, this rule writes active alone. The name
// stays empty, which keeps the table's translated name, and the tick stays off.
void canUndo (const Status& s, CommandState& c) { c.active = s.canUndo; }
void canRedo (const Status& s, CommandState& c) { c.active = s.canRedo; }
// One clip is enough. The actions behind this rule take the selection from the project themselves;
// the count here only decides whether the command is offered.
void clipsSelected (const Status& s, CommandState& c) { c.active = s.selectedClips > 0; }
// Exactly one: the sync point commands and the sample editor are switched off with no clip and
// also with two or more.
void oneClipSelected (const Status& s, CommandState& c) { c.active = s.selectedClips == 1; }
// Means two or more, not exactly two: with three clips selected the command stays active.
void twoClipsSelected (const Status& s, CommandState& c) { c.active = s.selectedClips > 1; }
// The record's flag is already false for a range without duration or without tracks; the action
// loopRange tests the live selection again before it uses it.
void rangeState (const Status& s, CommandState& c) { c.active = s.range; }
void hasCues (const Status& s, CommandState& c) { c.active = s.hasCues; }
// CommandBindings.cpp has a rule of the same name in its own unnamed namespace. A change here does
// not reach the video export, whose rule is given there.
void hasVideo (const Status& s, CommandState& c) { c.active = s.hasVideo; }
void missingMedia (const Status& s, CommandState& c) { c.active = s.missingMedia; }
// The two commands with this rule have plain Return and Escape as default keys, so they are active
// only while a Time Warp edit waits for an answer.
void warpPending (const Status& s, CommandState& c) { c.active = s.warpPending; }
// Asks only whether the stored loop has a length, not whether looping is on, which matches the
// test in cycleMarkerFromLoop.
void loopRangeActive (const Status& s, CommandState& c) { c.active = s.loopRange; }
void currentTrackActive (const Status& s, CommandState& c) { c.active = s.currentTrack; }
// One matching clip in the selection is enough to make the command active; the others may have any
// file.
void separatedDialogueSelected (const Status& s, CommandState& c) { c.active = s.separatedDialogue; }

// The tick rules from here to surfaceTicked leave active at its default of true, so these commands
// can be chosen both to switch on and to switch off.
void loopTicked (const Status& s, CommandState& c) { c.ticked = s.loopOn; }
void snapTicked (const Status& s, CommandState& c) { c.ticked = s.snap; }
void followTicked (const Status& s, CommandState& c) { c.ticked = s.follow; }
void mixerTicked (const Status& s, CommandState& c) { c.ticked = s.mixerShown; }
void monitorTicked (const Status& s, CommandState& c) { c.ticked = s.monitor; }
void pdcTicked (const Status& s, CommandState& c) { c.ticked = s.pdc; }
// The flag is part of the project's settings, changed by toggleTimecodeRuler, and not of the
// application's stored settings as returnToStart and snapZero are.
void rulerTicked (const Status& s, CommandState& c) { c.ticked = s.rulerTimecode; }
void returnToStartTicked (const Status& s, CommandState& c) { c.ticked = s.returnToStart; }
void snapZeroTicked (const Status& s, CommandState& c) { c.ticked = s.snapZero; }
void abTicked (const Status& s, CommandState& c) { c.ticked = s.abReference; }
// Shows whether the window is open; toggleAdrWindow asks the window itself again when it decides
// between opening and closing.
void adrWindowTicked (const Status& s, CommandState& c) { c.ticked = s.adrWindow; }
void scriptTicked (const Status& s, CommandState& c) { c.ticked = s.scriptWindow; }
// Used by toggleActorHeadphones, whose window is the one this flag stands for.
void cueWindowTicked (const Status& s, CommandState& c) { c.ticked = s.cueWindow; }
void directorTicked (const Status& s, CommandState& c) { c.ticked = s.directorWindow; }
void notesTicked (const Status& s, CommandState& c) { c.ticked = s.notesWindow; }
void infoLineTicked (const Status& s, CommandState& c) { c.ticked = s.infoLineWindow; }
void poolTicked (const Status& s, CommandState& c) { c.ticked = s.poolWindow; }
// Follows the chase and not the window: the command opens or closes the MTC window, yet the tick
// tells whether the chase is switched on. It can therefore stay ticked with the window closed.
void mtcTicked (const Status& s, CommandState& c) { c.ticked = s.mtcChasing; }
// As with the MTC command, the tick tells whether an input is open on the control surface, not
// whether the window toggled by the command is showing.
void surfaceTicked (const Status& s, CommandState& c) { c.ticked = s.surfaceListening; }

// The index is a template parameter so that each tool gets a plain function, which is what Rule
// can hold; a lambda capturing the index would not convert. It must equal the index given to
// selectTool in the same row, as 1 and 1 for the blade.
template <int toolIndex>
void toolTicked (const Status& s, CommandState& c) { c.ticked = s.tool == toolIndex; }

// Names what the next press does. The text is translated here because a name set by a rule
// replaces the table's translated one.
void playName (const Status& s, CommandState& c) { c.name = s.playing ? TRANS ("Stop") : TRANS ("Play"); }

// The tick shows the present state and the name the next step, so while paused the item is ticked
// and offers to resume.
void pauseState (const Status& s, CommandState& c)
{
    c.ticked = s.paused;
    c.name = s.paused ? TRANS ("Riprendi") : TRANS ("Pausa");
}

// Active is left at true, so the command is offered even when nothing can be recorded; the
// decision is left to the window's toggleRecording.
void recordState (const Status& s, CommandState& c)
{
    c.ticked = s.recording;
    c.name = s.recording ? TRANS ("Ferma registrazione") : TRANS ("Registra");
}

void recordCueState (const Status& s, CommandState& c)
{
    // A running cue recording keeps the command active even if there is no current cue any more.
    // Without the first half of the test, that recording could not be stopped from here.
    c.active = s.recordingCue || s.currentCue;
    c.name = s.recordingCue ? TRANS ("Ferma la registrazione del cue") : TRANS ("Registra il cue selezionato");
}

// The two fields are independent: with no video but the pane flagged as shown, the item is
// inactive and still ticked.
void videoShownState (const Status& s, CommandState& c)
{
    c.active = s.hasVideo;
    c.ticked = s.videoShown;
}

// Offers the opposite of the present state: while the video is detached the name speaks of docking
// it again. The action makes the same choice by asking whether the video window is open.
void videoDetachState (const Status& s, CommandState& c)
{
    c.active = s.hasVideo;
    c.name = s.videoDetached ? TRANS ("Aggancia la finestra video") : TRANS ("Stacca la finestra video");
}

void referenceTrackState (const Status& s, CommandState& c)
{
    c.active = s.currentTrack;
    // Tests the current track as well, so a reference flag without a current track never shows a
    // tick on an inactive item.
    c.ticked = s.currentTrack && s.currentTrackReference;
}

void autoFadesName (const Status& s, CommandState& c)
{
    // The table's name for this command is only the opening words, so the rule has to build the
    // full text. With 10 it reads "Dissolvenze automatiche: 10 ms (clic per cambiare)" when
    // untranslated; 0 stands for off and shows the word for it instead.
    c.name = TRANS ("Dissolvenze automatiche: ") + (s.autoFadeMs != 0 ? juce::String (s.autoFadeMs) + " ms" : TRANS ("spente"))
           + TRANS (" (clic per cambiare)");
}

/** Names the other language in that language; neither name is translated. */
void otherManualName (const Status& s, CommandState& c)
{
    c.name = s.englishInterface ? juce::String::fromUTF8 ("Manuale utente (italiano)") : juce::String ("User manual (English)");
}

//==============================================================================
// The actions that are more than one call.

template <int toolIndex>
void selectTool (Main& m) { m.timeline.setTool (Tool (toolIndex)); }

void openSelectedInSampleEditor (Main& m)
{
    const auto& selected = m.project.selection().clips;
    // The size test protects the dereference, since begin() of an empty selection points at
    // nothing. It also turns down a selection of several clips, for which no single one could be
    // chosen.
    if (selected.size() == 1)
        m.window.openSampleEditor (*selected.begin());
}

// Template parameters instead of arguments give each of the four rows a plain function that fits
// Action. As used, one of the two is 0: nudge<-1, 0> is a frame back, nudge<0, 1> a second
// forward.
template <int frames, int seconds>
void nudge (Main& m) { m.edits.nudgeClips (frames, seconds); }

/** Each step starts from a locate still pending, so quick presses add up. */
void locateBy (Main& m, juce::int64 delta)
{
    // The delta is in samples, negative to go back. If one second is 48000 samples, two quick
    // presses from 0 ask for 48000 and then 96000; starting from a position that ignored the
    // pending locate, both would ask for 48000.
    m.engine.transport.locate (currentPosition (m.engine) + delta);
}

void previousMarker (Main& m)
{
    // Within 50 ms after a marker counts as on it: the step goes to the one before.
    auto& p = m.project;
    // At 48 kHz the margin is 2400 samples. With a marker at 96000 and the playhead at 97000 the
    // search starts from 94600 and so passes over that marker. Without the margin, repeated
    // presses during playback would keep returning to the same marker. A negative result is not a
    // position, and the playhead then stays where it is.
    const auto position = p.markers().previousMarker (currentPosition (m.engine) - (juce::int64) (p.getSampleRate() * 0.05));
    if (position >= 0)
        m.engine.transport.locate (position);
}

void nextMarker (Main& m)
{
    // No margin is needed forwards, so the search starts from the position itself. A negative
    // result leaves the playhead alone, as in previousMarker.
    const auto position = m.project.markers().nextMarker (currentPosition (m.engine));
    if (position >= 0)
        m.engine.transport.locate (position);
}

void toggleCueRecording (Main& m)
{
    // A cue id of 0 means that no cue is being recorded. The question is put to the recording
    // controller and not to the selection, so the command ends the running recording even when
    // another cue has become current since.
    if (m.recording.recordingCue() != 0)
        m.recording.finishRecording();
    else
        m.recording.recordCue (m.project.selection().currentCue);
}

// The timeline owns the flag and the toolbar button only mirrors it. The button is set from the
// value read back, after the change, so the two agree whatever the timeline made of the request.
void toggleSnap (Main& m)
{
    auto& timeline = m.timeline;
    timeline.setSnapEnabled (! timeline.isSnapEnabled());
    // Sent without notification, because the button is being brought into line and not pressed;
    // its listeners must not take this for a second toggle.
    m.toolbar.snapButton.setToggleState (timeline.isSnapEnabled(), juce::dontSendNotification);
}

// Works as toggleSnap does: change the timeline first, then copy its answer to the button without
// notifying. A new place that changes the flag has to refresh the button too.
void toggleFollow (Main& m)
{
    auto& timeline = m.timeline;
    timeline.setFollowPlayhead (! timeline.followsPlayhead());
    m.toolbar.followButton.setToggleState (timeline.followsPlayhead(), juce::dontSendNotification);
}

template <int step>
void changeTrackHeights (Main& m)
{
    // One height goes to all tracks, so differences between them are lost: from an average of 80,
    // a step of 16 gives every track 96. The steps in the table are 16 and -16.
    m.timeline.setAllTrackHeights (m.timeline.averageTrackHeight() + step);
}

template <int sign>
void nudgeVideo (Main& m)
{
    auto& p = m.project;
    // The offset is in seconds and the step one millisecond: from 0.250, a sign of -1 gives 0.249.
    // It is loaded from an atomic, and the null test supplies 0 where the session has no video;
    // the rule hasVideo normally keeps the command off in that case.
    const double offset = p.session().video != nullptr ? p.session().video->offset.load() : 0.0;
    p.files().setVideoOffset (offset + sign * 0.001);
    // Both the viewer's label and the timeline are refreshed here by hand, after the new offset is
    // in the project, so that they read the new value.
    m.video.viewer.updateOffsetLabel();
    m.timeline.repaint();
}

void toggleInputMonitoring (Main& m)
{
    auto& button = m.toolbar.monitorButton;
    // The button's own state serves as the switch: it is read, inverted and written back, and the
    // result goes to the recording controller. Anything else that changes monitoring must
    // therefore keep the button in step, or the next press would invert a stale value.
    const bool on = ! button.getToggleState();
    button.setToggleState (on, juce::dontSendNotification);
    m.recording.setInputMonitoring (on);
}

void addTrackPlugin (Main& m)
{
    auto& p = m.project;
    // The current track is looked up by id and may not exist; then nothing opens. The picker gets
    // the track's live part, and the window's component for its placing.
    if (auto* track = p.findTrack (p.selection().currentTrack))
        m.insertWindows.pickAndAdd (track->live, &m.window.component());
}

void addMasterPlugin (Main& m)
{
    // Needs no track lookup, since the master belongs to the session itself; this is why the
    // command has no rule.
    m.insertWindows.pickAndAdd (m.project.session().master, &m.window.component());
}

void toggleTimecodeRuler (Main& m)
{
    auto& p = m.project;
    // Works on a copy: flipping the flag here changes nothing in the project until setSettings
    // hands the whole record back. The other settings in the copy go back with the values they
    // had.
    auto settings = p.settings();
    settings.rulerTimecode = ! settings.rulerTimecode;
    p.setSettings (settings);
    p.commitViewState();
    // Comes last, so the ruler is drawn from the settings already changed.
    m.timeline.repaint();
}

void toggleAdrWindow (Main& m)
{
    // The open state is read from the tool window, but opening and closing go through the window's
    // services, which also bring an open window to the front when asked to show it.
    if (m.toolWindows.adr.isOpen())
        m.window.closeAdrWindow();
    else
        m.window.showAdrWindow();
}

void toggleReturnToStart (Main& m)
{
    auto& transport = m.transport;
    transport.setReturnToStart (! transport.returnsToStart());
    // Stores the value the transport reports after the change, so that the setting on disk and the
    // one in force are the same.
    settings::write (settings::returnToStart, transport.returnsToStart());
}

void loopRange (Main& m)
{
    const auto& p = m.project;
    // Repeats the conditions of the range on the live selection, because the rule saw only an
    // earlier record. The range needs a positive duration and a valid run of tracks: tracks 2 to 2
    // pass, while a first track of -1 or a last track before the first returns without touching
    // the loop.
    if (! (p.selection().rangeStart < p.selection().rangeEnd && p.selection().rangeFirstTrack >= 0 && p.selection().rangeLastTrack >= p.selection().rangeFirstTrack))
        return;
    // The last argument switches looping on together with the new limits, so a loop that was off
    // starts to apply.
    m.engine.transport.setLoop (p.selection().rangeStart, p.selection().rangeEnd, true);
    // Must follow setLoop: the LOOP toggle is set from the engine's flag, which has only just
    // changed. The repaint after it lets the timeline draw the new limits.
    m.window.syncTransportToggles();
    m.timeline.repaint();
}

void cycleEditMode (Main& m)
{
    auto& p = m.project;
    // Goes round 0, 1, 2 and back to 0; a value outside these also ends at 0, so the cycle cannot
    // get stuck.
    p.selector().setEditMode (p.selection().editMode == 0 ? 1 : p.selection().editMode == 1 ? 2 : 0);
    // The selection is read again after the change, so the edit bar shows the mode now in force
    // and not the one before.
    m.editBar.setEditModeText (editModeName (p.selection().editMode));
}

void toggleSnapToZero (Main& m)
{
    auto& p = m.project;
    p.selector().setSnapZero (! p.selection().snapZero);
    // Reads the flag back from the selection after setting it, in the same way as
    // toggleReturnToStart, so the stored setting matches the project's.
    settings::write (settings::snapZero, p.selection().snapZero);
}

void cycleMarkerFromLoop (Main& m)
{
    // Takes the limits from the engine's transport, whether looping is on or not. Equal or
    // reversed limits add no marker, which repeats the rule's test for a loop changed since the
    // record was taken.
    const auto start = m.engine.transport.loopStart(), end = m.engine.transport.loopEnd();
    if (start < end)
        m.project.markers().addCycle (start, end, {});
}

void clearRecentFiles (Main&)
{
    // The list is kept in the settings and not in one of the window's parts, so the context is not
    // needed and its parameter has no name.
    settings::write (settings::recent, juce::String());
}
} // namespace

//==============================================================================
const std::vector<Command>& table()
{
    // `editWithAraPlugin` (12440) has no action: the Linux build has no ARA host.
    static const std::vector<Command> rows = withBindings ({
        { C::newSession, "File", "Nuova sessione", { { 'n', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.session.newSession(); } },
        { C::openSession, "File", "Apri...", { { 'o', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.session.openDialog(); } },
        { C::saveSession, "File", "Salva", { { 's', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.session.saveCurrent(); } },
        { C::saveSessionAs, "File", "Salva con nome...", { { 's', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.session.saveAs(); } },
        { C::importAudio, "File", "Importa audio...", { { 'i', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.imports.importDialog(); } },
        { C::exportAudio, "File", "Esporta audio...", { { 'e', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.exports.exportDialog(); } },
        { C::audioSettings, "File", "Impostazioni audio...", {},
          [] (Main& m) { m.dialogs.showAudioSettings(); } },
        { C::undo, "Modifica", "Annulla (Undo)", { { 'z', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.project.undo(); }, canUndo },
        { C::redo, "Modifica", "Ripeti", { { 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.project.redo(); }, canRedo },
        { C::selectAll, "Modifica", "Seleziona tutto", { { 'a', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.project.clips().selectAllClips(); } },
        { C::deleteSelection, "Modifica", "Elimina", { { juce::KeyPress::deleteKey, 0 }, { juce::KeyPress::backspaceKey, 0 } },
          [] (Main& m) { askAndDeleteSelection (m.project, false); }, clipsSelected },
        { C::duplicateSelection, "Modifica", "Duplica", { { 'd', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.project.clips().duplicateSelectedClips(); }, clipsSelected },
        { C::splitAtPlayhead, "Modifica", "Dividi alla testina", { { 's', 0 } },
          [] (Main& m) { m.project.clips().splitAt (currentPosition (m.engine), false); } },
        { C::newTrack, "Traccia", "Nuova traccia", { { 't', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.project.tracks().addTrack(); } },
        { C::deleteTrack, "Traccia", "Elimina traccia selezionata", {},
          [] (Main& m) { m.project.tracks().removeTrack (m.project.selection().currentTrack); } },
        { C::renameTrack, "Traccia", "Rinomina traccia selezionata...", {},
          [] (Main& m) { m.timeline.dialogs().renameTrack (m.project.selection().currentTrack); } },
        { C::playStop, "Trasporto", "Play", { { juce::KeyPress::spaceKey, 0 } },
          [] (Main& m) { m.transport.togglePlay(); }, playName },
        { C::goToStart, "Trasporto", "Vai all'inizio", { { juce::KeyPress::homeKey, 0 } },
          [] (Main& m) { m.engine.transport.locate (0); } },
        { C::goToEnd, "Trasporto", "Vai alla fine", { { juce::KeyPress::endKey, 0 } },
          [] (Main& m) { m.engine.transport.locate (m.project.contentEndSample()); } },
        { C::toggleLoop, "Trasporto", "Loop", { { 'l', 0 } },
          [] (Main& m) { m.transport.toggleLoop(); }, loopTicked },
        { C::loopFromSelection, "Trasporto", "Loop dalla selezione", { { 'l', juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.transport.loopFromSelection(); } },
        { C::frameBack, "Trasporto", "Indietro di un fotogramma", { { juce::KeyPress::leftKey, 0 } },
          [] (Main& m) { locateBy (m, -EditActions::oneFrame (m.project)); } },
        { C::frameForward, "Trasporto", "Avanti di un fotogramma", { { juce::KeyPress::rightKey, 0 } },
          [] (Main& m) { locateBy (m, EditActions::oneFrame (m.project)); } },
        { C::secondBack, "Trasporto", "Indietro di un secondo", { { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { locateBy (m, -EditActions::oneSecond (m.project)); } },
        { C::secondForward, "Trasporto", "Avanti di un secondo", { { juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { locateBy (m, EditActions::oneSecond (m.project)); } },
        { C::toggleSnap, "Vista", "Aggancio (snap)", { { 'n', 0 } },
          toggleSnap, snapTicked },
        { C::toggleFollow, "Vista", "Segui la testina", { { 'f', 0 } },
          toggleFollow, followTicked },
        { C::zoomIn, "Vista", "Zoom avanti", { { '=', 0 }, { '+', 0 } },
          [] (Main& m) { m.timeline.zoomBy (1.5, -1.0f); } },
        { C::zoomOut, "Vista", "Zoom indietro", { { '-', 0 } },
          [] (Main& m) { m.timeline.zoomBy (2.0 / 3.0, -1.0f); } },
        { C::zoomToFit, "Vista", "Adatta allo schermo", { { 'z', juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.timeline.zoomToFit(); } },
        { C::toggleMixer, "Vista", "Mostra mixer", { { 'm', juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.mixerPane.show (! m.mixerPane.isShown()); }, mixerTicked },
        { C::tallerTracks, "Vista", "Tracce piu' alte", { { juce::KeyPress::upKey, juce::ModifierKeys::commandModifier } },
          changeTrackHeights<16> },
        { C::shorterTracks, "Vista", "Tracce piu' basse", { { juce::KeyPress::downKey, juce::ModifierKeys::commandModifier } },
          changeTrackHeights<-16> },
        { C::toggleRecord, "Trasporto", "Registra", { { 'r', 0 } },
          [] (Main& m) { m.window.toggleRecording(); }, recordState },
        { C::armSelectedTrack, "Traccia", "Arma/disarma traccia selezionata", { { 'a', 0 } },
          [] (Main& m) { m.recording.toggleArmCurrentTrack(); } },
        { C::toggleInputMonitoring, "Trasporto", "Ascolta in cuffia l'ingresso delle tracce armate", { { 'i', 0 } },
          toggleInputMonitoring, monitorTicked },
        { C::importVideo, "File", "Importa video...", { { 'i', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.imports.importVideoDialog(); } },
        { C::removeVideo, "File", "Rimuovi video", {},
          [] (Main& m) { m.project.files().removeVideo(); }, hasVideo },
        { C::exportVideoWithMix, "File", "Esporta video con mix...", { { 'e', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } } },
        { C::toggleVideo, "Vista", "Mostra video", { { 'v', juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.video.setShown (! m.video.isShown()); }, videoShownState },
        { C::toggleVideoDetached, "Vista", "Stacca la finestra video", { { 'd', juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.video.setDetached (! m.video.window.isOpen()); }, videoDetachState },
        { C::fitTrackHeights, "Vista", "Adatta l'altezza delle tracce", { { 'f', juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.timeline.fitTrackHeights(); } },
        { C::videoEarlier, "Vista", "Anticipa il video di 1 ms", { { ',', 0 } },
          nudgeVideo<-1>, hasVideo },
        { C::videoLater, "Vista", "Ritarda il video di 1 ms", { { '.', 0 } },
          nudgeVideo<1>, hasVideo },
        { C::toolSelect, "Strumenti", "Selezione", { { 'v', 0 } },
          selectTool<0>, toolTicked<0> },
        { C::toolBlade, "Strumenti", "Lama", { { 'b', 0 } },
          selectTool<1>, toolTicked<1> },
        { C::toolSlip, "Strumenti", "Slip", { { 'y', 0 } },
          selectTool<2>, toolTicked<2> },
        { C::toolHand, "Strumenti", "Mano", { { 'h', 0 } },
          selectTool<3>, toolTicked<3> },
        { C::toolZoom, "Strumenti", "Zoom", { { 'z', 0 } },
          selectTool<4>, toolTicked<4> },
        { C::rippleDelete, "Modifica", "Elimina con ripple", { { juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier }, { juce::KeyPress::backspaceKey, juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { askAndDeleteSelection (m.project, true); }, clipsSelected },
        { C::trimStartToPlayhead, "Modifica", "Taglia l'inizio alla testina", { { 'q', 0 } },
          [] (Main& m) { m.project.clips().trimClipsAt (true, currentPosition (m.engine)); } },
        { C::trimEndToPlayhead, "Modifica", "Taglia la fine alla testina", { { 'w', 0 } },
          [] (Main& m) { m.project.clips().trimClipsAt (false, currentPosition (m.engine)); } },
        { C::moveTrackUp, "Traccia", "Sposta la traccia su", { { juce::KeyPress::upKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } },
          [] (Main& m) { m.edits.moveCurrentTrack (-1); } },
        { C::moveTrackDown, "Traccia", "Sposta la traccia giù", { { juce::KeyPress::downKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } },
          [] (Main& m) { m.edits.moveCurrentTrack (1); } },
        { C::duplicateTrack, "Traccia", "Duplica la traccia", { { 'd', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.project.tracks().duplicateTrack (m.project.selection().currentTrack); } },
        { C::addTrackPlugin, "Traccia", "Aggiungi plug-in VST3 alla traccia selezionata...", { { 'p', 0 } },
          addTrackPlugin, currentTrackActive },
        { C::addMasterPlugin, "Traccia", "Aggiungi plug-in VST3 al master...", {},
          addMasterPlugin },
        { C::togglePluginDelayCompensation, "Trasporto", "Compensazione latenza plug-in", {},
          [] (Main& m) { m.engine.listening.setDelayCompensation (! m.engine.listening.delayCompensation()); }, pdcTicked },
        { C::addMarker, "Marker", "Aggiungi marker alla testina", { { 'm', 0 } },
          [] (Main& m) { m.project.markers().addMarker (currentPosition (m.engine), {}); } },
        { C::previousMarker, "Marker", "Marker precedente", { { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier } },
          previousMarker },
        { C::nextMarker, "Marker", "Marker successivo", { { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier } },
          nextMarker },
        { C::exportMarkersCsv, "Marker", "Esporta elenco marker (CSV)...", {} },
        { C::toolAutomation, "Strumenti", "Automazione", { { 'u', 0 } },
          selectTool<5>, toolTicked<5> },
        { C::clearShownAutomation, "Traccia", "Cancella l'automazione mostrata (volume, pan o send) della traccia selezionata", {},
          [] (Main& m) { m.project.automation().clearAutomation (m.project.selection().currentTrack); } },
        { C::quickHelp, "Aiuto", "Guida rapida e scorciatoie...", { { '?', 0 } },
          [] (Main& m) { m.dialogs.showQuickHelp(); } },
        { C::collectMedia, "File", "Raccogli i media nella cartella del progetto...", {} },
        { C::clearRecentFiles, "File", "Svuota l'elenco dei file recenti", {},
          clearRecentFiles },
        { C::sessionSettings, "File", "Impostazioni sessione: timecode e ZEV...", {},
          [] (Main& m) { m.dialogs.showSessionSettings(); } },
        { C::toggleTimecodeRuler, "Vista", "Righello in timecode", {},
          toggleTimecodeRuler, rulerTicked },
        { C::showAdrWindow, "ZEV", "Finestra ZEV", { { 'a', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          toggleAdrWindow, adrWindowTicked },
        { C::importCues, "ZEV", "Importa cue da Pro Tools / EDL / tabella...", {},
          [] (Main& m) { m.imports.importAdrDialog(); } },
        { C::newCue, "ZEV", "Nuovo cue dalla regione di loop o dalla testina", {},
          [] (Main& m) { m.adr.newCue(); } },
        { C::recordCue, "ZEV", "Registra il cue selezionato", { { 'r', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          toggleCueRecording, recordCueState },
        { C::nextCue, "ZEV", "Cue successivo", { { juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.adr.stepCue (1); }, hasCues },
        { C::previousCue, "ZEV", "Cue precedente", { { juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.adr.stepCue (-1); }, hasCues },
        { C::exportCueSheetCsv, "ZEV", "Esporta cue sheet (CSV)...", {},
          [] (Main& m) { m.adr.exportAdrCsv(); }, hasCues },
        { C::exportCuesProTools, "ZEV", "Esporta cue come marker Pro Tools (testo)...", {},
          [] (Main& m) { m.adr.exportAdrProTools(); }, hasCues },
        { C::exportActiveTakes, "ZEV", "Esporta take attivi (BWF con timecode)...", {},
          [] (Main& m) { m.adr.exportAdrBwf(); }, hasCues },
        { C::timeStretchSelected, "Modifica", "Time-stretch dei clip selezionati...", { { 't', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } },
          [] (Main& m) { m.edits.timeStretchSelected (false); }, clipsSelected },
        { C::toolStretch, "Strumenti", "Stretch", { { 'e', 0 } },
          selectTool<6>, toolTicked<6> },
        { C::toggleReturnToStart, "Trasporto", "Allo stop la testina torna al punto di partenza", {},
          toggleReturnToStart, returnToStartTicked },
        { C::quit, "File", "Esci", { { 'q', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.session.requestQuit(); } },
        { C::printCueSheetByCharacter, "ZEV", "Foglio cue e copione per personaggio (stampabile)...", {},
          [] (Main& m) { m.adr.exportCueSheet(); }, hasCues },
        { C::alignToGuide, "Modifica", "Allinea alla guida (sincronia automatica)...", {},
          [] (Main& m) { m.edits.alignSelectedToGuide(); } },
        { C::autoDucking, "Traccia", "Ducking automatico del fondo sotto i dialoghi...", {},
          [] (Main& m) { m.processing.autoDuckDialog(); } },
        { C::detectVideoCuts, "Marker", "Rileva i tagli del video (marker)...", {},
          [] (Main& m) { m.videoCuts.detectVideoCuts(); }, hasVideo },
        { C::toggleScriptReader, "ZEV", "Lettore copione per l'attore", {},
          [] (Main& m) { m.toolWindows.toggleScriptWindow(); }, scriptTicked },
        { C::toggleActorHeadphones, "ZEV", "Cuffie dell'attore e talkback...", {},
          [] (Main& m) { m.toolWindows.toggleCueWindow(); }, cueWindowTicked },
        { C::relinkMedia, "File", "Ricollega i media mancanti...", {},
          [] (Main& m) { m.relinks.relinkMedia(); }, missingMedia },
        { C::saveVersion, "File", "Salva una versione della sessione...", {},
          [] (Main& m) { m.versions.saveVersionDialog(); }, hasFile },
        { C::sessionVersions, "File", "Versioni della sessione...", {},
          [] (Main& m) { m.versions.versionsDialog(); }, hasFile },
        { C::checkSession, "File", "Controlla la sessione prima della consegna...", {},
          [] (Main& m) { m.checks.checkSessionDialog(); } },
        { C::dubbingWorkflow, "Aiuto", "Flusso di lavoro del doppiaggio", {},
          [] (Main& m) { m.checks.workflowDialog(); } },
        { C::reconform, "Modifica", "ReConform: nuovo montaggio da EDL...", {},
          [] (Main& m) { m.reconform.reconformDialog(); } },
        { C::toggleMtcSync, "Trasporto", "Sincronia esterna (MTC)...", {},
          [] (Main& m) { m.midiWindows.toggleMtcWindow(); }, mtcTicked },
        { C::toggleMidiController, "Trasporto", "Controller MIDI (mixer)...", {},
          [] (Main& m) { m.midiWindows.toggleSurfaceWindow(); }, surfaceTicked },
        { C::customiseShortcuts, "Aiuto", "Personalizza le scorciatoie da tastiera...", {},
          [] (Main& m) { m.dialogs.showKeyEditor(); } },
        { C::importTakesFromFolder, "ZEV", "Importa take registrate da una cartella...", {},
          [] (Main& m) { m.imports.importTakesDialog(); } },
        { C::joinSelectedClips, "Modifica", "Unisci i clip selezionati (JOIN)", { { 'j', juce::ModifierKeys::commandModifier } } },
        { C::toolRange, "Strumenti", "Range", { { 'x', 0 } },
          selectTool<7>, toolTicked<7> },
        { C::toolMute, "Strumenti", "Mute", { { 'k', 0 } },
          selectTool<8>, toolTicked<8> },
        { C::toolEraser, "Strumenti", "Gomma", { { 'g', 0 } },
          selectTool<9>, toolTicked<9> },
        { C::toolComp, "Strumenti", "Comp", { { 'c', 0 } },
          selectTool<10>, toolTicked<10> },
        { C::rangeSplitAtEdges, "Modifica", "Range: dividi ai bordi", {},
          [] (Main& m) { m.project.timeEdits().splitRange(); }, rangeState },
        { C::rangeDelete, "Modifica", "Range: elimina (lascia il vuoto)", {},
          [] (Main& m) { m.project.timeEdits().deleteRange (false); }, rangeState },
        { C::rangeRemove, "Modifica", "Range: rimuovi (chiude il vuoto)", {},
          [] (Main& m) { m.project.timeEdits().deleteRange (true); }, rangeState },
        { C::rangeKeepOnly, "Modifica", "Range: tieni solo il range", {},
          [] (Main& m) { m.project.timeEdits().cropToRange(); }, rangeState },
        { C::rangeLoop, "Modifica", "Range: loop sul range", {},
          loopRange, rangeState },
        { C::cycleEditMode, "Modifica", "Modalita' di modifica: cambia (Normale, Ripple, Shuffle)", {},
          cycleEditMode },
        { C::stripSilence, "Modifica", "Rileva / elimina i silenzi dei clip selezionati...", {},
          [] (Main& m) { m.edits.silenceDialog(); }, clipsSelected },
        { C::invertPhase, "Modifica", "Elabora: inverti la fase dei clip selezionati", {},
          [] (Main& m) { m.edits.processSelected (21); }, clipsSelected },
        { C::reverseClips, "Modifica", "Elabora: reverse dei clip selezionati", {},
          [] (Main& m) { m.edits.processSelected (22); }, clipsSelected },
        { C::removeDcOffset, "Modifica", "Elabora: rimuovi il DC offset dei clip selezionati", {},
          [] (Main& m) { m.edits.processSelected (23); }, clipsSelected },
        { C::normaliseLoudness, "Modifica", "Elabora: normalizza al loudness i clip selezionati...", {},
          [] (Main& m) { m.edits.processSelected (24); }, clipsSelected },
        { C::toggleInfoLine, "Vista", "Info clip (Info Line)", { { 'i', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier } },
          [] (Main& m) { m.toolWindows.toggleInfoLine(); }, infoLineTicked },
        { C::toggleSnapToZero, "Modifica", "Tagli sul passaggio per lo zero (Snap to Zero Crossing)", {},
          toggleSnapToZero, snapZeroTicked },
        { C::cycleAutoFades, "Modifica", "Dissolvenze automatiche: ", {},
          [] (Main& m) { m.edits.cycleAutoFades(); }, autoFadesName },
        { C::crossfadeClips, "Modifica", "Crossfade tra due clip selezionati...", {},
          [] (Main& m) { m.edits.crossfadeDialog(); }, twoClipsSelected },
        { C::batchExport, "File", "Esporta in batch (piu' formati insieme)...", {},
          [] (Main& m) { m.exports.batchExportDialog(); } },
        { C::exportClipPackage, "File", "Esporta il pacchetto della sessione (Clip Package)...", {} },
        { C::exportTrackArchive, "Traccia", "Esporta le tracce selezionate come archivio (Track Archive)...", {} },
        { C::importTrackArchive, "Traccia", "Importa un archivio di tracce...", {},
          [] (Main& m) { m.imports.importTrackArchiveDialog(); } },
        { C::toggleSessionNotes, "Vista", "Note di sessione (Notepad)", {},
          [] (Main& m) { m.toolWindows.toggleSessionNotes(); }, notesTicked },
        { C::cycleMarkerFromLoop, "Marker", "Marker di ciclo dalla regione di loop", {},
          cycleMarkerFromLoop, loopRangeActive },
        { C::toolTimeWarp, "Strumenti", "Time Warp", { { 'o', 0 } },
          selectTool<11>, toolTicked<11> },
        { C::toolScrub, "Strumenti", "Scrub", { { 'j', 0 } },
          selectTool<12>, toolTicked<12> },
        { C::timeWarpApply, "Modifica", "Time Warp: applica", { { juce::KeyPress::returnKey, 0 } },
          [] (Main& m) { m.timeline.applyWarp(); }, warpPending },
        { C::timeWarpClearPoints, "Modifica", "Time Warp: annulla i punti", { { juce::KeyPress::escapeKey, 0 } },
          [] (Main& m) { m.timeline.cancelWarp(); }, warpPending },
        { C::setSyncPoint, "Modifica", "Punto di sincronia: imposta alla testina", { { 's', juce::ModifierKeys::altModifier } },
          [] (Main& m) { m.edits.setSyncPoint(); }, oneClipSelected },
        { C::removeSyncPoint, "Modifica", "Punto di sincronia: togli", {},
          [] (Main& m) { m.edits.removeSyncPoint(); }, oneClipSelected },
        { C::moveSyncPointToCue, "Modifica", "Punto di sincronia: porta sul cue (o sulla testina)", { { 's', juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.edits.moveSyncPointToCue(); }, oneClipSelected },
        { C::alignPhrasesToGuide, "Modifica", "Allinea alla guida frase per frase (Time Warp)...", {},
          [] (Main& m) { m.edits.alignPhrasesSelected(); } },
        { C::toolClipEnvelope, "Strumenti", "Inviluppo del clip", { { 'd', 0 } },
          selectTool<13>, toolTicked<13> },
        { C::clearClipGainEnvelope, "Modifica", "Cancella l'inviluppo di guadagno dei clip selezionati", {},
          [] (Main& m) { m.edits.clearClipGainEnvelopes(); } },
        { C::openSampleEditor, "Modifica", "Sample Editor (clip selezionato)...", {},
          openSelectedInSampleEditor, oneClipSelected },
        { C::splitAtHitpoints, "Modifica", "Dividi sui punti di attacco (hitpoints)...", {},
          [] (Main& m) { m.clipBatch.sliceHitsDialog(); }, clipsSelected },
        { C::insertSilence, "Modifica", "Inserisci silenzio (sposta tutto)...", {},
          [] (Main& m) { m.edits.timeEditDialog (false); } },
        { C::removeTime, "Modifica", "Rimuovi tempo (chiude il vuoto su tutto)...", {},
          [] (Main& m) { m.edits.timeEditDialog (true); } },
        { C::toggleMediaPool, "File", "Pool dei media...", {},
          [] (Main& m) { m.toolWindows.togglePoolWindow (m.ui); }, poolTicked },
        { C::logicalEditor, "Modifica", "Editor logico (seleziona o modifica i clip per condizione)...", {},
          [] (Main& m) { m.clipBatch.logicalEditorDialog(); } },
        { C::batchRename, "Modifica", "Rinomina in blocco...", {},
          [] (Main& m) { m.clipBatch.batchRenameDialog(); } },
        { C::toggleAbCompare, "Traccia", "Confronto A/B con il riferimento", { { '`', 0 } },
          [] (Main& m) { m.edits.toggleAbCompare(); }, abTicked },
        { C::toggleReferenceTrack, "Traccia", "Traccia di riferimento (non suona, solo per il confronto A/B)", {},
          [] (Main& m) { m.edits.toggleReferenceTrack(); }, referenceTrackState },
        { C::toggleDirectorMix, "ZEV", "Mix del direttore per le cuffie (livelli per traccia)...", {},
          [] (Main& m) { m.toolWindows.toggleDirectorWindow(); }, directorTicked },
        { C::userManual, "Aiuto", "Manuale utente", { { juce::KeyPress::F1Key, 0 } },
          [] (Main& m) { m.manual.open (false); } },
        { C::userManualOtherLanguage, "Aiuto", "User manual (English)", {},
          [] (Main& m) { m.manual.open (true); }, otherManualName },
        { C::termsOfUse, "Aiuto", "Condizioni d'uso...", {},
          [] (Main& m) { m.dialogs.showEulaDialog (false); } },
        { C::thirdPartyLicences, "Aiuto", "Licenze di terze parti...", {},
          [] (Main& m) { m.dialogs.showNoticesDialog(); } },
        { C::separateStems, "Modifica", "Separa dialoghi / musica / effetti...", {},
          [] (Main& m) { m.processing.separateStemsDialog(); }, clipsSelected },
        { C::levelTrackVolume, "Traccia", "Livella il volume della traccia (automazione)...", {},
          [] (Main& m) { m.processing.levelTrackDialog ({}); } },
        { C::splitVoices, "Modifica", "Dividi le voci in maschile e femminile...", {},
          [] (Main& m) { m.processing.splitVoicesDialog(); }, separatedDialogueSelected },
        { C::editWithAraPlugin, "Modifica", "Modifica con plug-in ARA (Lumisk, Melodyne...)...", {} },
        { C::nudgeClipsFrameBack, "Modifica", "Sposta i clip indietro di un fotogramma", { { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier } },
          nudge<-1, 0>, clipsSelected },
        { C::nudgeClipsFrameForward, "Modifica", "Sposta i clip avanti di un fotogramma", { { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier } },
          nudge<1, 0>, clipsSelected },
        { C::nudgeClipsSecondBack, "Modifica", "Sposta i clip indietro di un secondo", { { juce::KeyPress::leftKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier } },
          nudge<0, -1>, clipsSelected },
        { C::nudgeClipsSecondForward, "Modifica", "Sposta i clip avanti di un secondo", { { juce::KeyPress::rightKey, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier } },
          nudge<0, 1>, clipsSelected },
        { C::showSettings, "File", "Impostazioni...", { { ',', juce::ModifierKeys::commandModifier } },
          [] (Main& m) { m.dialogs.showSettingsWindow(); } },
        { C::pauseResume, "Trasporto", "Pausa", { { juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier } },
          [] (Main& m) { m.transport.pauseResume(); }, pauseState },
    });
    // Built once, on the first call, with the bindings already applied, and constant from then on.
    // References to the table and the pointers that find returns therefore stay valid until the
    // program ends.
    return rows;
}

// Finds the row by binary search, or returns null when no row has the id. The search relies on the
// rows standing in ascending id order: a new row put in the wrong place could hide itself or
// others from it.
const Command* find (int id)
{
    const auto& rows = table();
    const auto it = std::lower_bound (rows.begin(), rows.end(), id,
                                      [] (const Command& c, int value) { return c.id < value; });
    // The search stops at the first row whose id is not below the one asked for, which need not be
    // equal. With rows 1, 2 and 5, asking for 3 lands on 5, and asking for 9 lands on the end;
    // both must give null.
    return it != rows.end() && it->id == id ? &*it : nullptr;
}

// Separates rows that can be run from those listed without an action, such as editWithAraPlugin.
// An id with no row at all counts as not bound too, so the caller need not look it up first.
bool isBound (int id)
{
    const auto* row = find (id);
    return row != nullptr && row->run != nullptr;
}

// Starts from the defaults and lets the rule write over them. A command without a rule is
// therefore active, unticked and named by the table, and a rule has to set only the fields that
// differ.
CommandState stateOf (const Command& command, const Status& status)
{
    CommandState state;
    if (command.rule != nullptr)
        command.rule (status, state);
    return state;
}

// Gives the ids in the order for registration, which is the table's order except that two later
// commands are moved up beside their relatives. Ids without an action are not taken out here;
// isBound tells them apart.
std::vector<int> registrationOrder()
{
    std::vector<int> order;
    // Counts through the ids themselves and not the rows, so each number from the first to the
    // last goes in without a lookup. A gap left between these two commands would put an id with no
    // row into the list.
    for (int id = CommandIds::newSession; id <= CommandIds::audioSettings; ++id)
        order.push_back (id);
    // Placed by hand after the audio settings. Its row stands after nudgeClipsSecondForward, the
    // upper limit of the last loop, so it is not added a second time there.
    order.push_back (CommandIds::showSettings);
    for (int id = CommandIds::undo; id <= CommandIds::playStop; ++id)
        order.push_back (id);
    // Moved up to follow playStop in the same way; its row too lies beyond the last loop's limit.
    order.push_back (CommandIds::pauseResume);
    // From goToStart on the rows are walked instead, so gaps between ids do no harm here. A
    // command with an id above nudgeClipsSecondForward is left out unless it is added by hand, as
    // the two above are, or the limit is moved.
    for (const auto& row : table())
        if (row.id >= CommandIds::goToStart && row.id <= CommandIds::nudgeClipsSecondForward)
            order.push_back (row.id);
    return order;
}

// Turns the row's plain key codes and modifiers into key presses, in the row's order: the delete
// command yields Delete and then Backspace. A command without default keys yields an empty array.
juce::Array<juce::KeyPress> defaultKeys (const Command& command)
{
    juce::Array<juce::KeyPress> keys;
    for (const auto& key : command.keys)
        keys.add (juce::KeyPress (key.code, juce::ModifierKeys (key.modifiers), 0));
    return keys;
}

} // namespace vesk::commands
