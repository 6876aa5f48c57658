#pragma once

#include "ui/main/PlayHead.h"

#include <juce_core/juce_core.h>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;
class RecordingController;

/** Play, stop, pause and loop of the main window, and the auditions of one take or of a
    cue's scene without its takes. Stop during a recording ends the recording. It drives
    the engine through its transport and listening controls, which keep the order of
    their writes. Message thread. */
class TransportController
{
public:
    TransportController (Project& project, AudioEngine& engine, MainUi& ui, RecordingController& recording);

    void togglePlay();
    void stop();
    /** Stops playback; with "return to start" the play head goes back to where play
        started, unless an audition played. */
    void stopPlayback();
    /** Pauses playback, or resumes a pause; nothing during a recording. */
    void pauseResume();
    void toggleLoop();
    /** Loops the selected clips' range, or the whole session when none is selected. */
    void loopFromSelection();

    bool isPaused() const noexcept { return paused; }
    /** The main timer's note that the transport runs: no pause is pending. */
    void clearPause() noexcept { paused = false; }
    bool returnsToStart() const noexcept { return returnToStart; }
    void setReturnToStart (bool on) noexcept { returnToStart = on; }
    /** Where the last playback started by play began. */
    juce::int64 playStartPosition() const noexcept { return playStart; }

    //==============================================================================
    /** Plays only the clip of that take (the last one found in track order), from 0.7 s
        before it; nothing during a recording. */
    void listenTake (int cueId, int take);
    /** Plays the cue's range with every take silent, from 1 s before it. */
    void listenOriginal (int cueId);
    /** Ends an audition, or ordinary playback. */
    void stopListening();
    /** Whether the main timer ends the audition now: playback stopped or passed its end. */
    bool auditionOver (juce::int64 position, bool playing) const;
    /** Where the running audition ends, 0.3 s after what it plays. */
    juce::int64 auditionEndPosition() const noexcept { return auditionEnd; }

private:
    void startAudition (juce::int64 clipId, juce::int64 from, juce::int64 to);

    Project& project;
    AudioEngine& engine;
    MainUi& ui;
    RecordingController& recording;

    juce::int64 playStart = 0;
    bool playStartValid = false;
    bool returnToStart = true;
    bool paused = false;
    juce::int64 auditionEnd = 0;

    JUCE_DECLARE_NON_COPYABLE (TransportController)
};

} // namespace vesk
