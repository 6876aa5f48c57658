/*
 * Turns the main window's play, stop, pause, loop and audition requests into transport calls, with
 * a running recording checked first where it changes the outcome. togglePlay() notes where
 * playback began and stopPlayback() uses that note once to return there. Auditions go through
 * startAudition(), which sets auditionEnd; auditionOver() compares the position with it, and the
 * caller is the one to end the audition.
 */
#include "ui/main/TransportController.h"

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/main/MainUi.h"
#include "ui/main/RecordingController.h"

#include <algorithm>
#include <limits>

namespace vesk
{

namespace
{
juce::int64 samplesOf (double seconds, double rate)
{
    return (juce::int64) (seconds * rate);
}
} // namespace

TransportController::TransportController (Project& p, AudioEngine& e, MainUi& u, RecordingController& r)
    : project (p), engine (e), ui (u), recording (r)
{
}

//==============================================================================
void TransportController::togglePlay()
{
    if (engine.recording.isRecording())
    {
        recording.finishRecording();
        return;
    }
    if (engine.transport.isPlaying())
    {
        stopPlayback();
        return;
    }
    // Read before play() moves the position. A resume comes through here too, so the return point
    // is then the place of the pause.
    playStart = currentPosition (engine);
    playStartValid = true;
    ui.resetPeakHolds();
    engine.transport.play();
}

void TransportController::stop()
{
    paused = false;
    if (engine.recording.isRecording())
        recording.finishRecording();
    else
        stopPlayback();
}

void TransportController::stopPlayback()
{
    // Read before the stop, which would make it false. Without it a second stop could move a play
    // head that was already at rest.
    const bool before = engine.transport.isPlaying();
    engine.transport.stop();
    if (returnToStart && before && playStartValid && engine.listening.auditionedClip() == 0)
        engine.transport.locate (playStart);
    playStartValid = false;
}

void TransportController::pauseResume()
{
    if (engine.recording.isRecording())
        return;
    if (engine.transport.isPlaying())
    {
        // Stops the transport directly, since stopPlayback() could send the play head back to the
        // start.
        engine.transport.stop();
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
void TransportController::toggleLoop()
{
    if (engine.transport.isLooping())
        engine.transport.setLooping (false);
    else if (engine.transport.loopStart() < engine.transport.loopEnd())
        engine.transport.setLooping (true);
    else
    {
        // Returns early because loopFromSelection() does its own refresh of the toggles.
        loopFromSelection();
        return;
    }
    ui.transportTogglesChanged();
}

void TransportController::loopFromSelection()
{
    // With nothing selected start stays at the maximum and end at 0, so start < end fails and the
    // whole session is taken.
    juce::int64 start = std::numeric_limits<juce::int64>::max(), end = 0, sessionEnd = 0;
    for (const auto& track : project.session().tracks)
        for (const auto& clip : track.clips)
        {
            sessionEnd = juce::jmax (sessionEnd, clip.start + clip.length);
            if (project.selection().clips.count (clip.id) != 0)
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
    // An empty session gives end 0, and the loop is left as it was.
    if (end >= 1)
        engine.transport.setLoop (start, end, true);
    ui.transportTogglesChanged();
}

//==============================================================================
bool TransportController::auditionOver (juce::int64 position, bool playing) const
{
    // An auditioned clip of 0 means no audition, so ordinary playback is not ended here.
    return engine.listening.auditionedClip() != 0 && (! playing || position >= auditionEnd);
}

// The transport is stopped while the audition and the position are set, and plays only afterwards.
// At 48 kHz a clip from 96000 to 144000 plays from 62400 and ends at 158400; near the session's
// start the lead-in is cut at 0. playStart is not touched.
void TransportController::startAudition (juce::int64 clipId, juce::int64 from, juce::int64 to)
{
    const auto rate = project.getSampleRate();
    engine.transport.stop();
    engine.listening.audition (clipId);
    auditionEnd = to + samplesOf (0.3, rate);
    // A clip's audition starts 0.7 s early, the scene's 1 s early.
    engine.transport.locate (std::max<juce::int64> (0, from - samplesOf (clipId > 0 ? 0.7 : 1.0, rate)));
    ui.revealRange (from, to);
    ui.resetPeakHolds();
    engine.transport.play();
    ui.auditionChanged();
}

void TransportController::listenTake (int cueId, int take)
{
    if (engine.recording.isRecording())
        return;

    // The last match in track order wins.
    const Clip* found = nullptr;
    for (auto& track : project.session().tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId && clip.takeNo == take)
                found = &clip;
    if (found == nullptr)
        return;

    startAudition (found->id, found->start, found->start + found->length);
}

void TransportController::listenOriginal (int cueId)
{
    if (engine.recording.isRecording())
        return;
    // The id -1 stands for the scene: it is not 0, so it counts as an audition, and not above 0,
    // so it gets the longer lead-in.
    if (const auto* cue = project.cues().findCue (cueId))
        startAudition (-1, cue->in, cue->out);
}

void TransportController::stopListening()
{
    endAudition (engine);
    ui.auditionChanged();
}

} // namespace vesk
