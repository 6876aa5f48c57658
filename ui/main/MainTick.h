#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;
class RecordingController;
class SessionLifecycle;
class TransportController;

/** The main window's 30 Hz poll of the engine, in fourteen steps: the director's mix, the
    audio-trouble watch, the play position, the end of typing in the strip's fields, the
    picture, the cue overlay, the input meter, the stalled-input watch, the end of a
    recording (which ends the tick), the end of an audition, the transport buttons, the
    job overlay, the autosave and the status bar. Also the one-time advice to raise the
    buffer size. Message thread. */
class MainTick
{
public:
    /** What a tick shows in the window. */
    class Display
    {
    public:
        virtual ~Display() = default;
        /** The play position moved: the time-code display and the strip's fields. */
        virtual void showPosition() = 0;
        /** The session's time-code format or start changed: every other time code shown
            (the ruler, the picture's time code and cue band) is written again. */
        virtual void showTimecodeFormat() = 0;
        /** The transport runs: typing in the strip's fields ends. */
        virtual void endFieldTyping() = 0;
        virtual void showPicture() = 0;
        virtual void showCueOverlay() = 0;
        /** The input's peaks since the previous tick. */
        virtual void showInputLevels (float left, float right) = 0;
        virtual void showTransport (bool recording, bool playing, bool paused) = 0;
        /** The job overlay's progress changed by a whole percent. */
        virtual void showJobProgress() = 0;
        virtual void showStatusBar() = 0;
    };

    MainTick (Project& project, AudioEngine& engine, MainUi& ui, Display& display, RecordingController& recording,
              TransportController& transport, SessionLifecycle& session);

    /** One tick of the timer. */
    void tick();

    /** The one-time advice to raise the buffer size: for playback trouble (a buffer below
        2048 samples), or after an external plug-in was inserted (a buffer below 256). */
    void adviseBuffer (bool playbackTrouble);
    /** Forgets the advice given, so that each kind may be given once more. */
    void resetBufferAdvice() noexcept { bufferAdviceGiven = {}; }
    /** The position the time-code display and the fields last showed. */
    juce::int64 lastShownPosition() const noexcept { return shownPosition; }

private:
    void followDirectorMix();                                         // 1
    void watchPlaybackTrouble();                                      // 2
    void followPosition (juce::int64 position);                       // 3
    void endFieldTyping (bool playing);                               // 4
    void followPicture();                                             // 5
    void followCueOverlay (bool playing);                             // 6
    void feedInputMeter();                                            // 7
    void watchStalledInput (juce::int64 position, bool playing);      // 8
    bool endRecording (juce::int64 position, bool playing);           // 9
    void endAudition (juce::int64 position, bool playing);            // 10
    void followTransport (bool playing);                              // 11
    void followJobProgress();                                         // 12
    void countAutosave();                                             // 13
    void countStatusBar();                                            // 14

    Project& project;
    AudioEngine& engine;
    MainUi& ui;
    Display& display;
    RecordingController& recording;
    TransportController& transport;
    SessionLifecycle& session;

    bool wasPlaying = false;
    juce::int64 shownPosition = -1;
    int shownFormat = -1;
    double shownStart = 0.0;
    int lastProgressPercent = -1;
    juce::int64 stallWatchPosition = -1;
    int stallTicks = 0;
    int statusTicks = 0, autosaveTicks = 0, autosaveSeconds = 0;

    struct TroubleWatch
    {
        int ticks = 0;
        int lastXruns = -1;
        int streak = 0;
    };
    TroubleWatch troubleWatch;

    // What the cue overlay was last computed from while stopped.
    struct ShownCues
    {
        int currentCue = -1;
        juce::uint64 cues = 0, generation = 0;
        bool operator== (const ShownCues& o) const noexcept
        {
            return currentCue == o.currentCue && cues == o.cues && generation == o.generation;
        }
    };
    ShownCues shownCues;
    std::array<bool, 2> bufferAdviceGiven {};   // by kind: after a plug-in was inserted, for playback trouble

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainTick)
    JUCE_DECLARE_NON_COPYABLE (MainTick)
};

} // namespace vesk
