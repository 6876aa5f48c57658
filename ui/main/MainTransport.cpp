// Transport and recording control of the main window: play, stop, pause, loop, arming,
// monitoring, the recording of a cue with pre-roll, beeps and punch, free recording and
// the hand-over of the takes. The engine's transport fields are written one at a time;
// `playing` is always the last one set.

#include "ui/main/MainComponent.h"

#include "engine/BeepPositions.h"
#include "media/ConvertRecordingRate.h"
#include "model/Project.h"
#include "model/TakeFileName.h"
#include "ui/mixer/MixerView.h"

namespace vesk
{

namespace
{
juce::String inputWarning()
{
    return TRANS ("Non riesco ad aprire un ingresso audio.\n\nControlla che il microfono sia consentito in Impostazioni > Privacy > Microfono, e scegli l'ingresso in File > Impostazioni audio.");
}

// The cast drops the fraction of a sample: 0.5 seconds at 11025 Hz give 5512, not 5512.5.
juce::int64 secondsToSamples (double seconds, double rate)
{
    return (juce::int64) (seconds * rate);
}

juce::String sessionBaseName (const Project& project)
{
    return project.currentFile == juce::File() ? TRANS ("Sessione") : project.currentFile.getFileNameWithoutExtension();
}
} // namespace

juce::File MainComponent::takeFile (int cueNumber, const juce::String& trackName, const juce::String& stamp) const
{
    auto name = sessionBaseName (*project);
    // Number 0 stands for a free recording and leaves the ADR part out. Cue 12 of session Film on
    // track Anna gives Film_ADR12_Anna, followed by the time stamp. Track names are free text, so
    // characters that a file name can't hold are removed below.
    if (cueNumber > 0)
        name << "_ADR" << cueNumber;
    name << "_" << trackName << "_" << stamp;
    return project->mediaFolder ("Registrazioni").getChildFile (juce::File::createLegalFileName (name) + ".wav");
}

void MainComponent::endAudition()
{
    engine.transport.stop();
    engine.listening.audition (0);
}

void MainComponent::showVideoPane()
{
    // Does nothing without a video or when the pane is already open, so both kinds of recording
    // may call it each time.
    if (project->session.video == nullptr || videoShown)
        return;
    videoShown = true;
    videoButton.setToggleState (true, juce::dontSendNotification);
    layoutContent();
}

void MainComponent::placeBeeps (const std::vector<juce::int64>& positions)
{
    engine.cue.setBeeps (positions.data(), (int) positions.size());
}

//==============================================================================
void MainComponent::recordCue (int cueId)
{
    // The cue, the track and the input are checked before any track is armed, so a refusal leaves
    // the arming as it was. Then come the position, the recorder, the punch and the beeps, and the
    // transport starts last.
    if (engine.recording.isRecording())
        return;
    if (engine.listening.auditionedClip() != 0)
        endAudition();

    const auto* cue = project->findCue (cueId);
    if (cue == nullptr)
    {
        showWarning (TRANS ("Seleziona un cue nell'elenco ZEV."));
        return;
    }

    // The track chosen for the session comes first, then the one belonging to the cue's character,
    // then the current track. A chosen id whose track no longer exists falls through to the next
    // choice.
    int targetId = -1;
    if (project->findTrack (project->adrTargetTrack) != nullptr)
        targetId = project->adrTargetTrack;
    else if (const int byCharacter = project->trackForCharacter (*cue); byCharacter >= 0)
        targetId = byCharacter;
    else
        targetId = project->currentTrack;

    const auto* target = project->findTrack (targetId);
    if (target == nullptr)
    {
        showWarning (TRANS ("Crea o seleziona la traccia su cui registrare l'ZEV."));
        return;
    }

    if (! engine.ensureInputOpen())
    {
        showWarning (inputWarning());
        return;
    }

    // Arms the target and disarms all other tracks, so that a cue is recorded on one track only.
    for (auto& track : project->session.tracks)
        track.live->armed = track.id == targetId;
    project->markModified();

    const double sr = project->sampleRate;
    // For a cue at 10 seconds, a 3-second pre-roll and 48 kHz this is 480000 - 144000 = 336000. A
    // cue at 2 seconds would start before the session and is held at 0.
    const auto preRollStart = juce::jmax ((juce::int64) 0, cue->in - secondsToSamples (project->adrPreRoll, sr));
    const auto latency = engine.recordLatencySamples();
    const auto beeps = beepPositions (cue->in, preRollStart, project->adrBeeps, sr);
    showVideoPane();

    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    const std::vector<AudioEngine::RecordTarget> targets {
        { targetId, takeFile (cue->number, target->name, stamp), target->live->inputMode.load() }
    };

    engine.transport.locate (preRollStart);
    if (const auto error = engine.startRecording (targets); error.isNotEmpty())
    {
        showWarning (error);
        return;
    }

    // The punch opens half a second before the cue; a cue closer than that to the start
    // opens it at 0, so that the post-roll stays out of the take as it does elsewhere.
    const auto halfSecond = secondsToSamples (0.5, sr);
    // The end is moved later by the recording latency, because the voice reaches the recorder that
    // much after it is spoken. A cue from 480000 to 576000 with a latency of 1000 at 48 kHz gets a
    // punch from 456000 to 601000.
    engine.recording.setPunch (juce::jmax ((juce::int64) 0, cue->in - halfSecond), cue->out + latency + halfSecond);
    placeBeeps (beeps);
    // Set only after the recorder has started, so an error above leaves no cue marked as
    // recording. The timer needs both this id and the stop point to end the take.
    recordingCueId = cueId;
    stopPoint = engine.recording.punchOut() + secondsToSamples (project->adrPostRoll, sr);
    // Lasts until finishRecording() turns it off again.
    engine.listening.muteTakes (true);
    project->currentCue = cueId;
    updateCueOverlay();
    engine.transport.play();
    repaint();
}

void MainComponent::startRecording()
{
    if (engine.recording.isRecording())
        return;

    const auto anyArmed = [this] {
        return std::any_of (project->session.tracks.begin(), project->session.tracks.end(),
                            [] (const Track& t) { return t.live->armed.load(); });
    };
    // With nothing armed, the current track is armed, so a single press of the record button is
    // enough.
    if (! anyArmed())
        toggleArmCurrentTrack();

    if (! engine.ensureInputOpen())
    {
        showWarning (inputWarning());
        return;
    }

    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    std::vector<AudioEngine::RecordTarget> targets;
    for (const auto& track : project->session.tracks)
        if (track.live->armed.load())
            targets.push_back ({ track.id, takeFile (0, track.name, stamp), track.live->inputMode.load() });

    const double sr = project->sampleRate;
    const auto pos = currentPosition();
    // The pre-roll is cut short near the start: at 2 seconds with a 3-second pre-roll it begins at
    // 0 and lasts 2 seconds. At position 0 nothing is left of it, and the recording starts
    // directly, without punch or beeps.
    const auto head = juce::jmax ((juce::int64) 0, pos - secondsToSamples (project->adrPreRoll, sr));

    if (project->recPreRoll && head < pos)
    {
        const auto beeps = beepPositions (pos, head, project->adrBeeps, sr);
        showVideoPane();
        engine.transport.locate (head);
        if (const auto error = engine.startRecording (targets); error.isNotEmpty())
        {
            // The playhead had been moved back for the pre-roll; a failed start returns it to
            // where the user had put it.
            engine.transport.locate (pos);
            showWarning (error);
            return;
        }
        // The punch opens at the original position and has no end. Without a cue id the timer
        // ignores the stop point too, so this recording runs until the transport stops.
        engine.recording.setPunch (pos, std::numeric_limits<juce::int64>::max());
        placeBeeps (beeps);
        viewer.setCountdown ((double) pos / sr, project->adrBeeps > 0 ? project->adrBeeps : 3);
        engine.transport.play();
        repaint();
        return;
    }

    if (const auto error = engine.startRecording (targets); error.isNotEmpty())
    {
        showWarning (error);
        return;
    }
    engine.transport.play();
    repaint();
}

void MainComponent::finishRecording (std::function<void()> afterTakes)
{
    // Undoes what the two ways of recording have set up, whichever of them was used: the muted
    // takes, the punch, the beeps and the countdown.
    engine.transport.stop();
    engine.listening.muteTakes (false);
    engine.recording.clearPunch();
    engine.cue.clearBeeps();
    viewer.setCountdown (-1.0, 3);

    const int dropped = engine.recording.droppedWrites();
    const auto takes = engine.stopRecording();

    // The id is copied for naming the takes and cleared before the overlay is updated, so that the
    // overlay no longer shows a recording.
    const int cueId = recordingCueId;
    recordingCueId = 0;
    updateCueOverlay();
    repaint();

    if (takes.empty())
    {
        // The caller's follow-up also runs when nothing was recorded; otherwise an action waiting
        // for the takes would never go on.
        if (afterTakes != nullptr)
            afterTakes();
        return;
    }

    // A rate of 0 or less skips the conversion. It comes before the files are handed to the
    // project, and a failed one gives a warning but still keeps the take.
    const int rate = engine.recording.rate();
    if (rate > 0)
        for (const auto& take : takes)
            if (! convertRecordingRate (take.file, (double) rate, engine.recording.bits()))
                showWarning (TRANS ("Non sono riuscito a convertire la registrazione alla frequenza scelta: resta alla frequenza della scheda audio."));

    // Stays empty for a free recording, and also when the cue was deleted while it was being
    // recorded.
    juce::String pattern;
    if (const auto* cue = cueId != 0 ? project->findCue (cueId) : nullptr)
        pattern = takeFileName (project->adrNaming, *cue, sessionBaseName (*project));

    std::vector<Project::RecItem> items;
    for (const auto& take : takes)
        items.push_back ({ take.trackId, take.file, take.firstSample, take.latency, cueId, pattern });

    juce::Component::SafePointer<MainComponent> safe (this);
    // The project reports back through this callback, possibly after the window has gone, and then
    // neither the warning nor the follow-up runs. Lost blocks are added to the project's own
    // errors, so the user gets one message.
    project->addRecordings (std::move (items), [safe, dropped, afterTakes = std::move (afterTakes)] (juce::StringArray errors) {
        if (safe == nullptr)
            return;
        if (dropped > 0)
            errors.add (TRANS ("Durante la registrazione sono stati persi alcuni blocchi audio: il disco o il computer non reggevano il ritmo."));
        if (! errors.isEmpty())
            showWarning (errors.joinIntoString ("\n"));
        if (afterTakes != nullptr)
            afterTakes();
    });
}

//==============================================================================
void MainComponent::togglePlay()
{
    if (engine.recording.isRecording())
    {
        finishRecording();
        return;
    }
    if (engine.transport.isPlaying())
    {
        stopPlayback();
        return;
    }
    // Remembered for stopPlayback(), which can bring the playhead back here.
    playStart = currentPosition();
    playStartValid = true;
    if (mixer != nullptr)
        mixer->resetPeakHolds();
    engine.transport.play();
}

void MainComponent::stop()
{
    paused = false;
    if (engine.recording.isRecording())
        finishRecording();
    else
        stopPlayback();
}

void MainComponent::stopPlayback()
{
    // Read before the transport stops, since afterwards it would be false and the playhead would
    // never return.
    const bool before = engine.transport.isPlaying();
    engine.transport.stop();
    if (returnToStart && before && playStartValid && engine.listening.auditionedClip() == 0)
        engine.transport.locate (playStart);
    // The start is used once, so stopping again doesn't move a playhead the user has placed in the
    // meantime.
    playStartValid = false;
}

void MainComponent::pauseResume()
{
    if (engine.recording.isRecording())
        return;
    if (engine.transport.isPlaying())
    {
        engine.transport.stop();
        // Forgets the old start. Resuming goes through togglePlay(), which stores the paused
        // position as the new one: play from 96000, pause at 240000, resume, and a stop returns to
        // 240000.
        playStartValid = false;
        paused = true;
    }
    else if (paused)
    {
        paused = false;
        togglePlay();
    }
}

//==============================================================================
void MainComponent::toggleLoop()
{
    if (engine.transport.isLooping())
        engine.transport.setLooping (false);
    else if (engine.transport.loopStart() < engine.transport.loopEnd())
        engine.transport.setLooping (true);
    else
    {
        // Without a usable region one is made from the clips; that call also updates the buttons,
        // hence the return.
        loopFromSelection();
        return;
    }
    syncTransportToggles();
}

void MainComponent::loopFromSelection()
{
    // These starting values form an empty range, so if no clip is selected the test below fails
    // and the whole session is taken. Selected clips at 1000 to 3000 and 5000 to 9000 give one
    // loop from 1000 to 9000, gap included.
    juce::int64 start = std::numeric_limits<juce::int64>::max(), end = 0, sessionEnd = 0;
    for (const auto& track : project->session.tracks)
        for (const auto& clip : track.clips)
        {
            sessionEnd = juce::jmax (sessionEnd, clip.start + clip.length);
            if (project->selectedClips.count (clip.id) != 0)
            {
                start = juce::jmin (start, clip.start);
                end = juce::jmax (end, clip.start + clip.length);
            }
        }

    if (! (start < end))
    {
        start = 0;
        end = sessionEnd;
    }
    // A session without clips ends at 0 and sets no loop; the line below then puts the button back
    // to the engine's state.
    if (end >= 1)
        engine.transport.setLoop (start, end, true);
    syncTransportToggles();
}

void MainComponent::syncTransportToggles()
{
    // The engine and the project hold the true state and the buttons only copy it, without a
    // notification that would run their actions again.
    loopButton.setToggleState (engine.transport.isLooping(), juce::dontSendNotification);
    preRollButton.setToggleState (project->recPreRoll, juce::dontSendNotification);
}

//==============================================================================
void MainComponent::toggleArmCurrentTrack()
{
    auto* track = project->findTrack (project->currentTrack);
    if (track == nullptr)
        return;
    const bool armed = ! track->live->armed.load();
    track->live->armed = armed;
    // Opens the input already when arming, before any recording. Disarming doesn't close it, as
    // other tracks may still need it.
    if (armed)
        engine.ensureInputOpen();
    project->markModified();
}

void MainComponent::setInputMonitoring (bool on)
{
    // Only armed tracks change; the others keep their own monitor setting.
    for (auto& track : project->session.tracks)
        if (track.live->armed.load())
            track.live->monitor = on;
    if (on)
        engine.ensureInputOpen();
    project->markModified();
}

} // namespace vesk
