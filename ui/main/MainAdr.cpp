// The ZEV window and the cue actions behind its panel: new cue, going to a cue and the
// auditions of a take or of the scene without takes.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/adr/AdrPanel.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"
#include "ui/mixer/MixerView.h"

#include <algorithm>

namespace vesk
{

namespace
{
// The cast cuts off a fraction of a sample: 4.0 s at 48000 Hz gives 192000.
juce::int64 samplesOf (double seconds, double rate)
{
    return (juce::int64) (seconds * rate);
}
} // namespace

// Keeps one window at a time: while it exists, a further call only brings it to the front.
void MainComponent::showAdrWindow()
{
    if (adrWindow != nullptr)
    {
        adrWindow->toFront (true);
        return;
    }

    // Each action holds a plain pointer: the window goes before this component does.
    AdrPanel::Actions actions;
    actions.importCues = [this] { importAdrDialog(); };
    actions.newCue = [this] { newCue(); };
    actions.exportCsv = [this] { exportAdrCsv(); };
    actions.exportProTools = [this] { exportAdrProTools(); };
    actions.exportBwf = [this] { exportAdrBwf(); };
    actions.openSettings = [this] { showSessionSettings(); };
    // A cue id of 0 means that no cue is being recorded, and the action then does nothing.
    actions.stopRecording = [this] {
        if (recordingCueId != 0)
            finishRecording();
    };
    actions.stopListening = [this] { stopListening(); };
    actions.recordCue = [this] (int cueId) { recordCue (cueId); };
    actions.locateCue = [this] (int cueId) { goToCue (cueId); };
    actions.listenTake = [this] (int cueId, int take) { listenTake (cueId, take); };
    actions.listenOriginal = [this] (int cueId) { listenOriginal (cueId); };
    actions.isRecording = [this] { return recordingCueId != 0; };
    actions.isListening = [this] { return engine.listening.auditionedClip() != 0; };

    juce::Component::SafePointer<MainComponent> safe (this);
    // Closing is posted as a message because closeAdrWindow deletes the window that is making this
    // call. The SafePointer covers the time until the message arrives, when the component may be
    // gone.
    adrWindow = std::make_unique<AdrWindow> ([safe] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->closeAdrWindow();
        });
    });

    adrPanel = new AdrPanel (*project, std::move (actions));
    // The window owns the panel from here; adrPanel only points to it and must not delete it.
    adrWindow->setContentOwned (adrPanel, false);
    // Lets the command shortcuts work while this separate window has the keyboard focus.
    adrWindow->addKeyListener (commandManager.getKeyMappings());
    adrWindow->centreAroundComponent (this, 1060, 640);
    adrWindow->setVisible (true);
    commandManager.commandStatusChanged();
}

void MainComponent::closeAdrWindow()
{
    // Cleared before the reset that deletes the panel, so the null tests elsewhere never meet a
    // dangling pointer.
    adrPanel = nullptr;
    adrWindow.reset();
    commandManager.commandStatusChanged();
}

void MainComponent::newCue()
{
    const auto rate = project->sampleRate;
    AdrCue cue;
    cue.character = TRANS ("Personaggio");
    cue.status = CueStatus::ToRecord;

    const auto loopStart = engine.transport.loopStart(), loopEnd = engine.transport.loopEnd();
    // A loop with a length gives the cue its range; an empty or reversed one falls through to four
    // seconds from the play position. At 48000 Hz and position 480000 the cue then ends at 672000.
    if (loopStart < loopEnd)
    {
        cue.in = loopStart;
        cue.out = loopEnd;
    }
    else
    {
        cue.in = currentPosition();
        cue.out = cue.in + samplesOf (4.0, rate);
    }

    // The new cue becomes current before the change message, so listeners find it selected.
    project->currentCue = project->addCue (cue);
    project->sendChangeMessage();
    showAdrWindow();
}

void MainComponent::goToCue (int cueId)
{
    const auto* cue = project->findCue (cueId);
    if (cue == nullptr)
        return;

    project->currentCue = cueId;
    project->sendChangeMessage();
    // While recording, only the selection moves: the transport and the view stay as they are.
    if (engine.recording.isRecording())
        return;

    // An audition belongs to the cue being left, so it ends before the transport is moved. Passing
    // 0 turns auditioning off.
    if (engine.listening.auditionedClip() != 0)
    {
        engine.transport.stop();
        engine.listening.audition (0);
        if (adrPanel != nullptr)
            adrPanel->refresh();
    }

    const auto rate = project->sampleRate;
    // Can be negative near the session's start: a cue at 48000 with a pre-roll of 2 s at 48000 Hz
    // gives -48000, and the transport is then sent to 0.
    const auto start = cue->in - samplesOf (project->adrPreRoll, rate);
    engine.transport.locate (std::max<juce::int64> (0, start));
    timeline->revealRange (start, cue->out + samplesOf (project->adrPostRoll, rate));
    timeline->repaint();
}

// Shared by both auditions. A clipId above 0 is a take's clip and -1 stands for the scene; from
// and to are timeline samples. The transport is stopped first, so the mode and position change
// while nothing plays, and play comes last.
void MainComponent::startAudition (juce::int64 clipId, juce::int64 from, juce::int64 to)
{
    const auto rate = project->sampleRate;
    engine.transport.stop();
    engine.listening.audition (clipId);
    // Leaves 0.3 s after the range: at 48000 Hz, an end of 480000 becomes 494400.
    auditionEnd = to + samplesOf (0.3, rate);
    // A clip's audition starts 0.7 s early, the scene's 1 s early.
    engine.transport.locate (std::max<juce::int64> (0, from - samplesOf (clipId > 0 ? 0.7 : 1.0, rate)));
    timeline->revealRange (from, to);
    if (mixer != nullptr)
        mixer->resetPeakHolds();
    engine.transport.play();
    if (adrPanel != nullptr)
        adrPanel->refresh();
}

void MainComponent::listenTake (int cueId, int take)
{
    // startAudition stops the transport, which would cut into a running recording.
    if (engine.recording.isRecording())
        return;

    // The last match in track order wins.
    const Clip* found = nullptr;
    for (auto& track : project->session.tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId && clip.takeNo == take)
                found = &clip;
    // No clip carries this cue and take number, so playback is left alone.
    if (found == nullptr)
        return;

    startAudition (found->id, found->start, found->start + found->length);
}

void MainComponent::listenOriginal (int cueId)
{
    if (engine.recording.isRecording())
        return;
    if (const auto* cue = project->findCue (cueId))
        startAudition (-1, cue->in, cue->out);
}

void MainComponent::stopListening()
{
    // There is no test for a running audition, so ordinary playback is stopped as well.
    engine.transport.stop();
    engine.listening.audition (0);
    if (adrPanel != nullptr)
        adrPanel->refresh();
}

namespace commands
{

namespace
{
/** Goes to the neighbour of the current cue in the cue list, clamped to the list. */
template <int step>
void stepCue (MainComponent& m)
{
    const auto& cues = m.project->session.adrCues;
    if (cues.empty())
        return;
    const auto current = std::find_if (cues.begin(), cues.end(), [&] (const AdrCue& c) { return c.id == m.project->currentCue; });
    // With no current cue the index is -1, and both directions land on the first cue: -1 + 1 is 0,
    // and -1 - 1 is clamped to 0. At the end of the list, next goes to the last cue again.
    const int index = current != cues.end() ? (int) (current - cues.begin()) : -1;
    m.goToCue (cues[(size_t) juce::jlimit (0, (int) cues.size() - 1, index + step)].id);
}
} // namespace

const BindingList& adrBindings()
{
    using C = CommandIds;
    static const BindingList list {
        { C::newCue, [] (MainComponent& m) { m.newCue(); } },
        { C::nextCue, stepCue<1>, hasCues },
        { C::previousCue, stepCue<-1>, hasCues },
    };
    return list;
}

} // namespace commands
} // namespace vesk
