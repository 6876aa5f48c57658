/*
 * Drives a recording from arming to placed takes. A start, for one cue or for the armed tracks,
 * opens the input, starts the engine's recording and then the transport; shouldEnd tells when to
 * stop, and finishRecording stops the engine and hands the takes over. Finished recordings wait in
 * a queue and are placed in the project one at a time, since placing ends in a callback. A count
 * of pending hand-overs holds back whatever must run after the last of them.
 */
#include "ui/main/RecordingController.h"

#include "engine/AudioEngine.h"
#include "engine/BeepPositions.h"
#include "media/ConvertRecordingRate.h"
#include "model/Project.h"
#include "model/TakeFileName.h"
#include "ui/main/MainUi.h"
#include "ui/main/PlayHead.h"

#include <algorithm>
#include <limits>

namespace vesk
{

namespace
{
juce::String inputWarning()
{
    return TRANS ("Non riesco ad aprire un ingresso audio.\n\nControlla che il microfono sia consentito in Impostazioni > Privacy > Microfono, e scegli l'ingresso in File > Impostazioni audio.");
}

// Cuts the fraction off: 0.0333 s at 48000 is 1598.4 and gives 1598.
juce::int64 secondsToSamples (double seconds, double rate)
{
    return (juce::int64) (seconds * rate);
}

juce::String timeStamp()
{
    return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
}

void placeBeeps (AudioEngine& engine, const std::vector<juce::int64>& positions)
{
    engine.cue.setBeeps (positions.data(), (int) positions.size());
}
} // namespace

/** The takes of one finished recording, queued until the project places them. */
struct RecordingController::HandOver
{
    std::vector<ProjectCues::RecItem> items;
    juce::uint64 generation = 0;
    int rate = 0, bits = 24;
    int droppedWrites = 0;
    std::function<void()> afterTakes;
};

RecordingController::RecordingController (Project& p, AudioEngine& e, MainUi& u)
    : project (p), engine (e), ui (u)
{
}

// Defined here because destroying the queue needs HandOver complete, and the header can't see its
// members.
RecordingController::~RecordingController() = default;

//==============================================================================
void RecordingController::recordCue (int cueId)
{
    if (engine.recording.isRecording())
        return;
    if (engine.listening.auditionedClip() != 0)
        endAudition (engine);

    const auto* cue = project.cues().findCue (cueId);
    if (cue == nullptr)
    {
        ui.warn (TRANS ("Seleziona un cue nell'elenco ZEV."));
        return;
    }

    // The first that holds wins: the chosen target track if it still exists, the track of the
    // cue's character, then the current track. A target whose track was removed falls through to
    // the next choice.
    int targetId = -1;
    if (project.findTrack (project.selection().adrTargetTrack) != nullptr)
        targetId = project.selection().adrTargetTrack;
    else if (const int byCharacter = project.cues().trackForCharacter (*cue); byCharacter >= 0)
        targetId = byCharacter;
    else
        targetId = project.selection().currentTrack;

    const auto* target = project.findTrack (targetId);
    if (target == nullptr)
    {
        ui.warn (TRANS ("Crea o seleziona la traccia su cui registrare l'ZEV."));
        return;
    }

    if (! engine.ensureInputOpen())
    {
        ui.warn (inputWarning());
        return;
    }

    // Arms the target alone; tracks armed before are disarmed.
    for (auto& track : project.session().tracks)
        engine.setArmed (*track.live, track.id == targetId);
    project.markModified();

    const double sr = project.getSampleRate();
    const auto preRollStart = juce::jmax ((juce::int64) 0, cue->in - secondsToSamples (project.settings().adrPreRoll, sr));
    const auto latency = engine.recordLatencySamples();
    const auto beeps = beepPositions (cue->in, preRollStart, project.settings().adrBeeps, sr);
    ui.showVideoPane();

    const std::vector<AudioEngine::RecordTarget> targets {
        { targetId, takeRecordingFile (project, cue->number, target->name, timeStamp()), target->live->inputMode.load() }
    };

    engine.transport.locate (preRollStart);
    if (const auto error = engine.startRecording (targets); error.isNotEmpty())
    {
        ui.warn (error);
        return;
    }

    // The punch opens half a second before the cue; a cue closer than that to the start
    // opens it at 0, so that the post-roll stays out of the take as it does elsewhere.
    const auto halfSecond = secondsToSamples (0.5, sr);
    // At 48000 with a latency of 512, a cue from 480000 to 576000 opens the punch at 456000 and
    // closes it at 600512. A post-roll of 1 s then puts stopPoint at 648512.
    engine.recording.setPunch (juce::jmax ((juce::int64) 0, cue->in - halfSecond), cue->out + latency + halfSecond);
    placeBeeps (engine, beeps);
    // Set once the engine has started, so a failed start leaves no cue behind; non-zero is what
    // makes shouldEnd look at stopPoint.
    recordingCueId = cueId;
    stopPoint = engine.recording.punchOut() + secondsToSamples (project.settings().adrPostRoll, sr);
    engine.listening.muteTakes (true);
    project.selector().setCurrentCue (cueId);
    ui.recordingChanged();
    engine.transport.play();
}

void RecordingController::startRecording()
{
    if (engine.recording.isRecording())
        return;

    const auto& tracks = project.session().tracks;
    // With no track armed the toggle can only arm the current one; with one armed it is skipped,
    // as it could disarm it.
    if (std::none_of (tracks.begin(), tracks.end(), [] (const Track& t) { return t.live->armed.load(); }))
        toggleArmCurrentTrack();

    if (! engine.ensureInputOpen())
    {
        ui.warn (inputWarning());
        return;
    }

    const auto stamp = timeStamp();
    std::vector<AudioEngine::RecordTarget> targets;
    for (const auto& track : project.session().tracks)
        if (track.live->armed.load())
            targets.push_back ({ track.id, takeRecordingFile (project, 0, track.name, stamp), track.live->inputMode.load() });

    const double sr = project.getSampleRate();
    const auto pos = currentPosition (engine);
    // At 48000 with a pre-roll of 3 s, position 96000 gives a head of 0, so 2 s are played. At
    // position 0 the head equals it, and recording starts at once without a punch.
    const auto head = juce::jmax ((juce::int64) 0, pos - secondsToSamples (project.settings().adrPreRoll, sr));

    if (project.settings().recPreRoll && head < pos)
    {
        const auto beeps = beepPositions (pos, head, project.settings().adrBeeps, sr);
        ui.showVideoPane();
        engine.transport.locate (head);
        if (const auto error = engine.startRecording (targets); error.isNotEmpty())
        {
            // The playhead was already moved to the head of the pre-roll; put it back where the
            // user left it.
            engine.transport.locate (pos);
            ui.warn (error);
            return;
        }
        // No end to the punch: without a cue, shouldEnd waits for the transport to stop.
        engine.recording.setPunch (pos, std::numeric_limits<juce::int64>::max());
        placeBeeps (engine, beeps);
        ui.showCountdown ((double) pos / sr, project.settings().adrBeeps > 0 ? project.settings().adrBeeps : 3);
        engine.transport.play();
        ui.recordingChanged();
        return;
    }

    if (const auto error = engine.startRecording (targets); error.isNotEmpty())
    {
        ui.warn (error);
        return;
    }
    engine.transport.play();
    ui.recordingChanged();
}

void RecordingController::finishRecording (std::function<void()> afterTakes)
{
    engine.transport.stop();
    engine.listening.muteTakes (false);
    engine.recording.clearPunch();
    engine.cue.clearBeeps();
    ui.showCountdown (-1.0, 3);

    const int dropped = engine.recording.droppedWrites();
    auto takes = engine.stopRecording();

    // Kept for the hand-over, then cleared before the window is told, so that nothing asking
    // meanwhile finds a cue being recorded.
    const int cueId = recordingCueId;
    recordingCueId = 0;
    ui.recordingChanged();

    handOver (std::move (takes), cueId, dropped, std::move (afterTakes));
}

bool RecordingController::shouldEnd (juce::int64 position, bool playing) const
{
    const bool recording = engine.recording.isRecording();
    // A stopped transport ends any recording; reaching stopPoint ends a cue's recording alone, as
    // stopPoint may be left from an earlier cue.
    return (recording && ! playing) || (recordingCueId != 0 && recording && position >= stopPoint);
}

//==============================================================================
void RecordingController::toggleArmCurrentTrack()
{
    if (auto* track = project.findTrack (project.selection().currentTrack))
        toggleArm (*track);
}

void RecordingController::toggleArm (const Track& track)
{
    const bool armed = ! track.live->armed.load();
    engine.setArmed (*track.live, armed);
    if (armed)
        engine.ensureInputOpen();
    project.markModified();
}

void RecordingController::setInputMonitoring (bool on)
{
    for (auto& track : project.session().tracks)
        if (track.live->armed.load())
            engine.setMonitored (*track.live, on);
    if (on)
        engine.ensureInputOpen();
    project.markModified();
}

//==============================================================================
void RecordingController::handOver (std::vector<RecordedTake> takes, int cueId, int droppedWrites,
                                    std::function<void()> afterTakes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (takes.empty())
    {
        // Nothing to place, but earlier takes may still be on their way, so afterTakes waits for
        // them too.
        whenHandedOver (std::move (afterTakes));
        return;
    }

    // The name is taken now: the cue may be gone by the time the takes are placed.
    juce::String pattern;
    if (const auto* cue = cueId != 0 ? project.cues().findCue (cueId) : nullptr)
        pattern = takeFileName (project.settings().adrNaming, *cue, takeSessionName (project));

    HandOver handOver;
    for (const auto& take : takes)
        handOver.items.push_back ({ take.trackId, take.file, take.firstSample, take.latency, cueId, pattern });
    handOver.generation = project.getGeneration();
    handOver.rate = engine.recording.rate();
    handOver.bits = engine.recording.bits();
    handOver.droppedWrites = droppedWrites;
    handOver.afterTakes = std::move (afterTakes);

    ++pendingHandOvers;
    queue.push_back (std::move (handOver));
    // A longer queue means a placement is under way, and its finish will reach this entry in turn.
    if (queue.size() == 1)
        placeNext();
}

void RecordingController::placeNext()
{
    auto& next = queue.front();
    // Takes its values out of the entry, because it removes that entry from the queue before it is
    // done.
    auto finish = [this, dropped = next.droppedWrites, afterTakes = std::move (next.afterTakes)] (juce::StringArray errors) {
        if (dropped > 0)
            errors.add (TRANS ("Durante la registrazione sono stati persi alcuni blocchi audio: il disco o il computer non reggevano il ritmo."));
        if (! errors.isEmpty())
            ui.warn (errors.joinIntoString ("\n"));
        if (afterTakes != nullptr)
            afterTakes();
        // Removed after afterTakes has run: a recording handed over from there finds the queue
        // occupied and just joins it, so two placements never overlap. The count drops last, after
        // the next placement has begun.
        queue.pop_front();
        if (! queue.empty())
            placeNext();
        handOverDone();
    };

    // Recorded in a session that has since been replaced: placed nowhere, and said where.
    if (project.getGeneration() != next.generation)
    {
        juce::StringArray errors;
        for (const auto& item : next.items)
            errors.add (TRANS ("La sessione e' cambiata durante il caricamento: il file resta in ") + item.file.getFullPathName());
        finish (errors);
        return;
    }

    // The project converts the files on its job thread and drops them when another session
    // comes meanwhile.
    project.cues().addRecordings (std::move (next.items), [owner = juce::WeakReference<RecordingController> (this),
                                                    finish = std::move (finish)] (juce::StringArray errors) {
        // finish uses this object directly, so it may run only while the owner lives.
        if (owner != nullptr)
            finish (errors);
    }, next.rate, next.bits);
}

void RecordingController::handOverDone()
{
    if (--pendingHandOvers > 0)
        return;
    // Moved out first: a callback may start a new hand-over and add to waiting, which would upset
    // a loop running over it.
    auto ready = std::move (waiting);
    waiting.clear();
    for (auto& then : ready)
        if (then != nullptr)
            then();
}

void RecordingController::whenHandedOver (std::function<void()> then)
{
    // Runs at once when nothing is pending, before this call returns; a null function is accepted
    // either way.
    if (pendingHandOvers > 0)
        waiting.push_back (std::move (then));
    else if (then != nullptr)
        then();
}

} // namespace vesk
