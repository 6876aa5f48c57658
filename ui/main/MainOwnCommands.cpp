// The commands that carry logic of their own: playhead steps by frames, seconds and
// markers, clip cuts and nudges, sync points, track moves, the reference track and A/B,
// transport and editing toggles written straight into the settings, the record commands
// and the session notes window.

#include "ui/main/MainComponent.h"

#include "base/Settings.h"
#include "model/EditMode.h"
#include "model/Project.h"
#include "ui/look/Theme.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk
{

namespace commands
{

namespace
{
using C = CommandIds;
using Safe = juce::Component::SafePointer<MainComponent>;

/** One frame of the session's time code, truncated to whole samples. The small margin
    keeps an exact quotient whole: 48000 / (24000 / 1001) is 2002, not 2001.9999999. */
juce::int64 oneFrame (const Project& p) { return (juce::int64) (p.sampleRate / p.frameRate() + 1.0e-6); }
// Truncated to whole samples like a frame: at 44100 Hz one second is 44100 samples.
juce::int64 oneSecond (const Project& p) { return (juce::int64) p.sampleRate; }

/** Each step starts from a locate still pending, so quick presses add up. */
void locateBy (MainComponent& m, juce::int64 delta) { m.engine.transport.locate (m.currentPosition() + delta); }

/** The one selected clip, or 0 when none or several are selected. */
juce::int64 singleSelectedClip (const Project& p)
{
    // 0 doubles as "no clip", so callers test the id before touching the project. The size check
    // comes first, because begin() of an empty selection must not be dereferenced.
    return p.selectedClips.size() == 1 ? *p.selectedClips.begin() : 0;
}

// The same size test as singleSelectedClip, so the sync point commands are active under the
// condition their handlers work on.
void oneClipSelected (MainComponent& m, CommandState& s) { s.active = m.project->selectedClips.size() == 1; }

// The step is a template argument, so each direction and size becomes a plain function that the
// binding list can hold without a capture. The sign gives the direction: at 48000 Hz and 25 frames
// per second, nudge<-1, 0> moves by -1 * 1920 + 0 * 48000 = -1920 samples, and nudge<0, 1> by
// 48000.
template <int frames, int seconds>
void nudge (MainComponent& m)
{
    m.project->nudgeSelectedClips (frames * oneFrame (*m.project) + seconds * oneSecond (*m.project));
}

// Moves the current track by step places in the track order, -1 towards the start and 1 towards
// the end.
void moveTrackBy (MainComponent& m, int step)
{
    auto& p = *m.project;
    const int index = p.trackIndex (p.currentTrack);
    // A negative index means there is no current track to move. The second test stops the first
    // track from going up: 0 + -1 is -1, so nothing happens.
    if (index >= 0 && index + step >= 0)
        p.moveTrack (index, index + step);
}

// Shifts the selected clip as a whole so that its sync point falls on the target: the in point of
// the clip's own cue if it has one, otherwise the playhead. Each refusal after the selection test
// is explained in a warning.
void moveSyncPointToCue (MainComponent& m)
{
    auto& p = *m.project;
    const auto id = singleSelectedClip (p);
    if (id == 0)
        return;

    const auto* clip = p.findClip (id);
    // An id with no clip behind it ends in the same warning as a clip whose sync point is not
    // inside it; the null test must stay first.
    if (clip == nullptr || ! clip->syncPointInside())
    {
        MainComponent::showWarning (TRANS ("Prima imposta il punto di sincronia: testina sul suono da agganciare, poi Modifica > Punto di sincronia: imposta."));
        return;
    }

    // A cueId of 0 means the clip has no cue. An id that findCue cannot resolve is treated the
    // same way, so both cases fall back to the play position.
    const auto* cue = clip->cueId != 0 ? p.findCue (clip->cueId) : nullptr;
    const auto target = cue != nullptr ? cue->in : m.currentPosition();
    // The project decides whether the move is allowed; false is the only sign of refusal, so it
    // has to be reported here.
    if (! p.alignClipSync (id, target))
        MainComponent::showWarning (TRANS ("Non si puo' spostare il clip li' (traccia bloccata o prima dell'inizio)."));
}

// Switches between the normal mix and listening to the reference tracks only. The state lives in
// the engine's listening object, which the command's tick also reads.
void toggleAbCompare (MainComponent& m)
{
    const auto& tracks = m.project->session.tracks;
    const bool anyReference = std::any_of (tracks.begin(), tracks.end(), [] (const auto& t) { return t.reference; });
    // Refused only when it would switch the comparison on with nothing to hear. If the last
    // reference mark is removed while comparing, the command can still switch it off.
    if (! anyReference && ! m.engine.listening.referenceOnly())
    {
        MainComponent::showWarning (TRANS ("Nessuna traccia di riferimento: importa il mix di confronto su una traccia e segnala con Traccia > Traccia di riferimento."));
        return;
    }
    m.engine.listening.setReference (! m.engine.listening.referenceOnly());
    // The tick depends on engine state the command manager does not watch, so its listeners are
    // told to ask again.
    m.commandManager.commandStatusChanged();
    m.timeline->repaint();
}

// The current track decides the new value, and the selection decides how many tracks receive it.
void toggleReferenceTrack (MainComponent& m)
{
    auto& p = *m.project;
    const auto* current = p.findTrack (p.currentTrack);
    if (current == nullptr)
        return;
    // The whole selection is changed only if the current track belongs to it; otherwise the
    // current track alone is changed and the selection is left as it is.
    const auto ids = p.isTrackSelected (p.currentTrack) ? p.selectedTrackIds() : std::vector<int> { p.currentTrack };
    // One value goes to all the ids, so a mixed selection ends up uniform: if the current track is
    // marked and two others are not, all three end unmarked.
    p.setTracksReference (ids, ! current->reference);
}

void cycleAutoFades (MainComponent& m)
{
    auto& fade = m.project->autoFadeMs;
    // The cycle is 0, 5, 10, 25 and back to 0 milliseconds. Another value, say 15, falls through
    // to 5 and joins the cycle there. As fade is a reference, this changes the project directly,
    // and the next line stores the new value.
    fade = fade == 0 ? 5 : fade == 5 ? 10 : fade == 10 ? 25 : fade == 25 ? 0 : 5;
    settings::write (settings::autoFadeMs, fade);
}

// The item's name carries the current value, since a cycle of four has no single tick: 10 reads as
// "10 ms", and 0 as the word for off.
void autoFadesName (MainComponent& m, CommandState& s)
{
    const int fade = m.project->autoFadeMs;
    s.name = TRANS ("Dissolvenze automatiche: ") + (fade != 0 ? juce::String (fade) + " ms" : TRANS ("spente"))
           + TRANS (" (clic per cambiare)");
}

void recordCueState (MainComponent& m, CommandState& s)
{
    const bool running = m.recordingCueId != 0;
    // While a cue is being recorded the command stays active even if the current cue can no longer
    // be found; otherwise the recording could not be stopped from here.
    s.active = running || m.project->findCue (m.project->currentCue) != nullptr;
    s.name = running ? TRANS ("Ferma la registrazione del cue") : TRANS ("Registra il cue selezionato");
}
} // namespace

// Each row pairs a command id with its action and, where needed, a function that fills in its
// tick, name or active state. The list is built at the first call and the same object is returned
// afterwards, so the rows capture nothing and receive the main component as an argument.
const BindingList& ownLogicBindings()
{
    static const BindingList list {
        { C::splitAtPlayhead, [] (MainComponent& m) { m.project->splitAt (m.currentPosition(), false); } },
        { C::goToStart, [] (MainComponent& m) { m.engine.transport.locate (0); } },
        { C::goToEnd, [] (MainComponent& m) { m.engine.transport.locate (m.project->contentEndSample()); } },
        { C::frameBack, [] (MainComponent& m) { locateBy (m, -oneFrame (*m.project)); } },
        { C::frameForward, [] (MainComponent& m) { locateBy (m, oneFrame (*m.project)); } },
        { C::secondBack, [] (MainComponent& m) { locateBy (m, -oneSecond (*m.project)); } },
        { C::secondForward, [] (MainComponent& m) { locateBy (m, oneSecond (*m.project)); } },
        { C::toggleRecord, [] (MainComponent& m) {
              // Asks the engine rather than a flag of the window, the same source the tick and the
              // name use below.
              if (m.engine.recording.isRecording())
                  m.finishRecording();
              else
                  m.startRecording();
          },
          [] (MainComponent& m, CommandState& s) {
              s.ticked = m.engine.recording.isRecording();
              s.name = s.ticked ? TRANS ("Ferma registrazione") : TRANS ("Registra");
          } },
        { C::toggleInputMonitoring, [] (MainComponent& m) {
              // The button itself holds the monitoring state. It is set without notification, so
              // its click handler does not run, and setInputMonitoring is called once, directly.
              const bool on = ! m.monitorButton.getToggleState();
              m.monitorButton.setToggleState (on, juce::dontSendNotification);
              m.setInputMonitoring (on);
          },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.monitorButton.getToggleState(); } },
        { C::trimStartToPlayhead, [] (MainComponent& m) { m.project->trimClipsAt (true, m.currentPosition()); } },
        { C::trimEndToPlayhead, [] (MainComponent& m) { m.project->trimClipsAt (false, m.currentPosition()); } },
        { C::moveTrackUp, [] (MainComponent& m) { moveTrackBy (m, -1); } },
        { C::moveTrackDown, [] (MainComponent& m) { moveTrackBy (m, 1); } },
        { C::togglePluginDelayCompensation, [] (MainComponent& m) { m.engine.listening.setDelayCompensation (! m.engine.listening.delayCompensation()); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.engine.listening.delayCompensation(); } },
        { C::addMarker, [] (MainComponent& m) { m.project->addMarker (m.currentPosition(), {}); } },
        { C::previousMarker, [] (MainComponent& m) {
              // Within 50 ms after a marker counts as on it: the step goes to the one before.
              const auto p = m.project->previousMarker (m.currentPosition() - (juce::int64) (m.project->sampleRate * 0.05));
              // A negative result means there is no earlier marker, and the playhead stays. At
              // 48000 Hz the margin is 2400 samples: with the playhead at 97000 and a marker at
              // 96000, the search starts from 94600, already before that marker.
              if (p >= 0)
                  m.engine.transport.locate (p);
          } },
        { C::nextMarker, [] (MainComponent& m) {
              const auto p = m.project->nextMarker (m.currentPosition());
              if (p >= 0)
                  m.engine.transport.locate (p);
          } },
        { C::clearRecentFiles, [] (MainComponent&) { settings::write (settings::recent, juce::String()); } },
        { C::toggleTimecodeRuler, [] (MainComponent& m) {
              m.project->rulerTimecode = ! m.project->rulerTimecode;
              // The flag is changed first, so the view state committed here and the repaint after
              // it both see the new ruler.
              m.project->commitViewState();
              m.timeline->repaint();
          },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.project->rulerTimecode; } },
        { C::recordCue, [] (MainComponent& m) {
              // A recordingCueId other than 0 means a cue is being recorded, so the same command
              // ends it; otherwise it starts on the current cue.
              if (m.recordingCueId != 0)
                  m.finishRecording();
              else
                  m.recordCue (m.project->currentCue);
          },
          recordCueState },
        { C::toggleReturnToStart, [] (MainComponent& m) {
              m.returnToStart = ! m.returnToStart;
              settings::write (settings::returnToStart, m.returnToStart);
          },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.returnToStart; } },
        { C::rangeLoop, [] (MainComponent& m) {
              // Runs the command's own state function again, so the rule for a usable range stays
              // in one place and a range that became invalid since the last menu update does
              // nothing.
              CommandState valid;
              rangeState (m, valid);
              if (! valid.active)
                  return;
              m.engine.transport.setLoop (m.project->rangeStart, m.project->rangeEnd, true);
              // The loop was changed behind the toolbar's back, so its toggles are brought into
              // line before the repaint.
              m.syncTransportToggles();
              m.timeline->repaint();
          },
          rangeState },
        { C::cycleEditMode, [] (MainComponent& m) {
              auto& mode = m.project->editMode;
              // Goes 0, 1, 2 and back to 0; a value outside these also returns to 0. The edit bar
              // does not follow the project here, so its text is set by hand.
              mode = mode == 0 ? 1 : mode == 1 ? 2 : 0;
              m.editBar->setEditModeText (editModeName (mode));
          } },
        { C::toggleSnapToZero, [] (MainComponent& m) {
              m.project->snapZero = ! m.project->snapZero;
              settings::write (settings::snapZero, m.project->snapZero);
          },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.project->snapZero; } },
        { C::cycleAutoFades, cycleAutoFades, autoFadesName },
        { C::toggleSessionNotes, [] (MainComponent& m) { m.toggleSessionNotes(); },
          [] (MainComponent& m, CommandState& s) { s.ticked = m.notesWindow != nullptr; } },
        { C::cycleMarkerFromLoop, [] (MainComponent& m) {
              const auto start = m.engine.transport.loopStart(), end = m.engine.transport.loopEnd();
              // An empty or reversed loop makes no cycle marker; the state function below applies
              // the same test.
              if (start < end)
                  m.project->addCycle (start, end, {});
          },
          [] (MainComponent& m, CommandState& s) { s.active = m.engine.transport.loopStart() < m.engine.transport.loopEnd(); } },
        { C::setSyncPoint, [] (MainComponent& m) {
              // The warning appears only when exactly one clip was selected and the project
              // refused the position; without a single clip the command ends silently.
              if (const auto id = singleSelectedClip (*m.project); id != 0 && ! m.project->setClipSyncPoint (id, m.currentPosition()))
                  MainComponent::showWarning (TRANS ("Metti la testina dentro il clip, su una traccia non bloccata."));
          },
          oneClipSelected },
        { C::removeSyncPoint, [] (MainComponent& m) {
              if (const auto id = singleSelectedClip (*m.project); id != 0)
                  m.project->setClipSyncPoint (id, -1);
          },
          oneClipSelected },
        { C::moveSyncPointToCue, moveSyncPointToCue, oneClipSelected },
        { C::clearClipGainEnvelope, [] (MainComponent& m) {
              // The ids are copied first, so the loop does not walk the project's own selection
              // while clearEnvelope is changing the project.
              const std::vector<juce::int64> ids (m.project->selectedClips.begin(), m.project->selectedClips.end());
              for (const auto id : ids)
                  m.project->clearEnvelope (id);
          } },
        { C::toggleAbCompare, toggleAbCompare,
          [] (MainComponent& m, CommandState& s) { s.ticked = m.engine.listening.referenceOnly(); } },
        { C::toggleReferenceTrack, toggleReferenceTrack,
          [] (MainComponent& m, CommandState& s) {
              const auto* current = m.project->findTrack (m.project->currentTrack);
              s.active = current != nullptr;
              s.ticked = current != nullptr && current->reference;
          } },
        { C::nudgeClipsFrameBack, nudge<-1, 0>, clipsSelected },
        { C::nudgeClipsFrameForward, nudge<1, 0>, clipsSelected },
        { C::nudgeClipsSecondBack, nudge<0, -1>, clipsSelected },
        { C::nudgeClipsSecondForward, nudge<0, 1>, clipsSelected },
    };
    return list;
}

} // namespace commands

//==============================================================================
namespace
{
/** The notes window: its close button runs onClose. */
class Win : public juce::DocumentWindow
{
public:
    explicit Win (std::function<void()> close)
        : juce::DocumentWindow (TRANS ("Note di sessione"), theme::colourTable.bg, juce::DocumentWindow::closeButton, true),
          onClose (std::move (close))
    {
    }

    void closeButtonPressed() override
    {
        // Calling an empty std::function would throw, hence the test. The window does not delete
        // itself; that is left to onClose.
        if (onClose != nullptr)
            onClose();
    }

    std::function<void()> onClose;
};

/** The notes editor: every change goes into the project's notes; leaving the editor marks
    the session modified. */
class Pad : public juce::Component
{
public:
    // Keeps a reference, so the project must outlive this component.
    explicit Pad (Project& p) : project (p)
    {
        editor.setMultiLine (true, true);
        editor.setReturnKeyStartsNewLine (true);
        editor.setFont (juce::Font (14.0f));
        editor.setColour (juce::TextEditor::backgroundColourId, theme::colourTable.bg);
        // Passing false loads the text without a change message, and the handlers are attached
        // only afterwards, so opening the window never counts as an edit.
        editor.setText (project.notes, false);
        editor.onTextChange = [this] { project.notes = editor.getText(); };
        editor.onFocusLost = [this] {
            project.notes = editor.getText();
            project.commitViewState();
        };
        addAndMakeVisible (editor);
        setSize (520, 420);
    }

    void paint (juce::Graphics& g) override { g.fillAll (theme::colourTable.panel); }
    void resized() override { editor.setBounds (getLocalBounds().reduced (8)); }

    Project& project;
    juce::TextEditor editor;
};
} // namespace

// Opens the notes window, or closes it if it is open. A notesWindow that is not null is the only
// record of the open state, and the command's tick reads it too.
void MainComponent::toggleSessionNotes()
{
    if (notesWindow != nullptr)
    {
        notesWindow.reset();
        return;
    }

    // The posted call can run after the main component is gone; the safe pointer then reads null
    // and the call ends.
    juce::Component::SafePointer<MainComponent> safe (this);
    auto window = std::make_unique<Win> ([safe] {
        // Posted, so the window is never deleted inside its own close button's handler.
        juce::MessageManager::callAsync ([safe] {
            if (safe == nullptr)
                return;
            // The window may already have been closed by the command between the click and this
            // call; then there is nothing to commit, and the reset below has no effect.
            if (safe->notesWindow != nullptr)
                safe->project->commitViewState();
            safe->notesWindow.reset();
            // This close did not come through the command, so the tick has to be refreshed
            // explicitly.
            safe->commandManager.commandStatusChanged();
        });
    });
    window->setUsingNativeTitleBar (true);
    window->setResizable (true, false);
    // The window takes ownership of the Pad and deletes it with itself; true makes the window
    // follow the size the Pad gave itself.
    window->setContentOwned (new Pad (*project), true);
    window->centreWithSize (520, 420);
    window->setVisible (true);
    notesWindow = std::move (window);
}

} // namespace vesk
