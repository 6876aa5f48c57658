#include "ui/main/TransportController.h"

#include "engine/AudioEngine.h"
#include "engine/TransportWrites.h"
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

juce::int64 currentPosition (const AudioEngine& engine)
{
    const auto pending = engine.pendingLocate.load();
    return pending >= 0 ? pending : engine.playPosition.load();
}

TransportController::TransportController (Project& p, AudioEngine& e, MainUi& u, RecordingController& r)
    : project (p), engine (e), ui (u), recording (r)
{
}

//==============================================================================
void TransportController::togglePlay()
{
    if (engine.recording.load())
    {
        recording.finishRecording();
        return;
    }
    if (engine.playing.load())
    {
        stopPlayback();
        return;
    }
    playStart = currentPosition (engine);
    playStartValid = true;
    ui.resetPeakHolds();
    transport::play (engine);
}

void TransportController::stop()
{
    paused = false;
    if (engine.recording.load())
        recording.finishRecording();
    else
        stopPlayback();
}

void TransportController::stopPlayback()
{
    const bool before = engine.playing.load();
    transport::stop (engine);
    if (returnToStart && before && playStartValid && engine.auditionClipId.load() == 0)
        transport::locate (engine, playStart);
    playStartValid = false;
}

void TransportController::pauseResume()
{
    if (engine.recording.load())
        return;
    if (engine.playing.load())
    {
        transport::stop (engine);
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
    if (engine.loopOn.load())
        engine.loopOn = false;
    else if (engine.loopStart.load() < engine.loopEnd.load())
        engine.loopOn = true;
    else
    {
        loopFromSelection();
        return;
    }
    ui.transportTogglesChanged();
}

void TransportController::loopFromSelection()
{
    juce::int64 start = std::numeric_limits<juce::int64>::max(), end = 0, sessionEnd = 0;
    for (const auto& track : project.session.tracks)
        for (const auto& clip : track.clips)
        {
            sessionEnd = juce::jmax (sessionEnd, clip.start + clip.length);
            if (project.selectedClips.count (clip.id) != 0)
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
    if (end >= 1)
        transport::setLoop (engine, start, end, true);
    ui.transportTogglesChanged();
}

//==============================================================================
void TransportController::endAudition (AudioEngine& engine)
{
    transport::stop (engine);
    engine.auditionClipId = 0;
}

bool TransportController::auditionOver (juce::int64 position, bool playing) const
{
    return engine.auditionClipId.load() != 0 && (! playing || position >= auditionEnd);
}

void TransportController::startAudition (juce::int64 clipId, juce::int64 from, juce::int64 to)
{
    const auto rate = project.sampleRate;
    transport::stop (engine);
    engine.auditionClipId = clipId;
    auditionEnd = to + samplesOf (0.3, rate);
    // A clip's audition starts 0.7 s early, the scene's 1 s early.
    transport::locate (engine, std::max<juce::int64> (0, from - samplesOf (clipId > 0 ? 0.7 : 1.0, rate)));
    ui.revealRange (from, to);
    ui.resetPeakHolds();
    transport::play (engine);
    ui.auditionChanged();
}

void TransportController::listenTake (int cueId, int take)
{
    if (engine.recording.load())
        return;

    // The last match in track order wins.
    const Clip* found = nullptr;
    for (auto& track : project.session.tracks)
        for (auto& clip : track.clips)
            if (clip.cueId == cueId && clip.takeNo == take)
                found = &clip;
    if (found == nullptr)
        return;

    startAudition (found->id, found->start, found->start + found->length);
}

void TransportController::listenOriginal (int cueId)
{
    if (engine.recording.load())
        return;
    if (const auto* cue = project.findCue (cueId))
        startAudition (-1, cue->in, cue->out);
}

void TransportController::stopListening()
{
    endAudition (engine);
    ui.auditionChanged();
}

} // namespace vesk
