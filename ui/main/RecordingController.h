#pragma once

#include "engine/RecordedTake.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <vector>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;
struct Track;

/** Recording in the main window: a cue's recording with pre-roll, countdown beeps,
    automatic punch and stop point; free recording on the armed tracks; arming and input
    monitoring; and the hand-over of finished takes to the session.

    The hand-over never blocks the message thread: the rate conversion of the take files
    runs on this controller's job thread, and once it ends the takes are placed by one
    `Project::addRecordings` call. A hand-over launched in a session that has since been
    replaced places nothing and says where its files are. The names of the take files
    come from model/TakeFileName. Message thread, but for the conversion job. */
class RecordingController
{
public:
    RecordingController (Project& project, AudioEngine& engine, MainUi& ui);
    /** Waits for a conversion under way (the file stays whole); its takes are not placed. */
    ~RecordingController();

    /** Records the cue on its target track (the session's ZEV target, the character's
        track, else the current track): from the pre-roll start with the beeps before the
        cue, the punch from half a second before the cue to half a second after it (plus
        the recording latency), ending at the stop point after the post-roll. */
    void recordCue (int cueId);
    /** Records on the armed tracks (the current track is armed when none is), with the
        pre-roll and beeps when the session's PRE switch is on. */
    void startRecording();
    /** Ends the recording and hands its takes over; afterTakes (may be empty) runs once
        they are placed, or once an earlier hand-over is done when there are none. */
    void finishRecording (std::function<void()> afterTakes = {});

    void toggleArmCurrentTrack();
    /** Arms or disarms a track; arming opens the audio input. Marks the session modified. */
    void toggleArm (const Track& track);
    /** Input monitoring of the armed tracks. */
    void setInputMonitoring (bool on);

    /** The cue being recorded; 0 during a free recording or none. */
    int recordingCue() const noexcept { return recordingCueId; }
    /** Where a cue's recording ends: the punch-out and the post-roll. */
    juce::int64 stopPosition() const noexcept { return stopPoint; }
    /** Whether the main timer ends the recording now: playback stopped under it, or a
        cue's recording reached its stop point. */
    bool shouldEnd (juce::int64 position, bool playing) const;

    //==============================================================================
    /** Has the project convert the takes of a finished recording of cueId (0 for none) to
        the recording rate on a job and place them, one hand-over after the other; droppedWrites above 0 adds the warning
        about lost blocks. afterTakes (may be empty) runs once they are placed or refused. */
    void handOver (std::vector<RecordedTake> takes, int cueId, int droppedWrites, std::function<void()> afterTakes = {});
    /** A hand-over is converting or placing takes. */
    bool handingOver() const noexcept { return pendingHandOvers > 0; }
    /** Runs then at once when no hand-over is under way, else once the last one is done. */
    void whenHandedOver (std::function<void()> then);

private:
    struct HandOver;
    /** Starts the first queued hand-over. */
    void placeNext();
    void handOverDone();

    Project& project;
    AudioEngine& engine;
    MainUi& ui;

    int recordingCueId = 0;
    juce::int64 stopPoint = 0;

    int pendingHandOvers = 0;
    std::vector<std::function<void()>> waiting;
    /** Placed in order, so that the takes of quick recordings keep their numbers. */
    std::deque<HandOver> queue;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingController)
    JUCE_DECLARE_NON_COPYABLE (RecordingController)
};

} // namespace vesk
