#pragma once

#include "model/ProjectLinks.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace vesk
{

class AudioEngine;

/** The engine's transport: play, stop, locate, loop and the timed stop. The message
    thread gives the commands, any thread reads the state, and the engine's audio thread
    takes what was asked at every sub-block (its side is private to AudioEngine).

    The order of the writes, which the audio thread relies on, is kept here:
    - play: 0 into the countdown, then playing (a play cancels an old timed stop);
    - stop: playing off; the engine fades out over 256 samples and stays stopped;
    - locate: a position (negative counts as 0) as pending, applied at the next sub-block,
      or once the fade-out of a stop has ended (the fade plays on from where it stopped);
    - loop: start and end first, then the switch, on only while start < end;
    - timed stop: play, then the countdown of samples after which the engine stops. */
class Transport : public TransportView
{
public:
    //==============================================================================
    // Message thread

    void play() noexcept;
    void stop() noexcept;
    void locate (juce::int64 position) noexcept;

    /** The loop range and its switch; a range that is not start < end switches it off. */
    void setLoop (juce::int64 start, juce::int64 end, bool on) noexcept;

    /** The switch alone, over the range already set (on only while it is not empty). */
    void setLooping (bool on) noexcept;

    /** Starts playing and lets the engine stop itself after samples samples. */
    void playFor (int samples) noexcept;

    /** The main window's device-rate handler: ignores a rate within 0.5 Hz of the
        session's; otherwise calls changeRate with the new rate (the session's rate change
        and the plug-ins prepared again), then moves the pending start position (the
        pending locate, or the play position when none is pending) and the loop range by
        new / old rate, truncated; the loop stays on only when its converted start is
        before its end. True when the rate changed. */
    bool followDeviceRate (double newRate, double sessionRate, const std::function<void (double)>& changeRate);

    //==============================================================================
    // Any thread

    bool isPlaying() const noexcept override { return playing.load(); }

    /** Samples left before a timed stop; 0 when none runs. */
    int samplesUntilStop() const noexcept { return stopCountdown.load(); }

    /** The timeline position of the next sample to play. */
    juce::int64 playPosition() const noexcept { return position.load(); }

    /** The position asked for by the last locate until the audio thread takes it; -1 then. */
    juce::int64 pendingLocate() const noexcept { return pending.load(); }

    /** Where playback goes on from: the pending locate, else the play position. */
    juce::int64 nextPosition() const noexcept override
    {
        const auto asked = pending.load();
        return asked >= 0 ? asked : position.load();
    }

    bool isLooping() const noexcept { return loopOn.load(); }
    juce::int64 loopStart() const noexcept { return loopFrom.load(); }
    juce::int64 loopEnd() const noexcept { return loopTo.load(); }

    /** True when a loop range is set (start before end), looping or not. */
    bool hasLoopRange() const noexcept { return loopFrom.load() < loopTo.load(); }

private:
    friend class AudioEngine;

    //==============================================================================
    // The engine's audio thread

    /** The pending locate, taken (-1 when none). */
    juce::int64 takeLocate() noexcept { return pending.exchange (-1); }

    void moveTo (juce::int64 newPosition) noexcept { position.store (newPosition); }

    /** Counts n samples off a timed stop; true when the engine must stop now. */
    bool countDown (int n) noexcept;

    /** The engine stops itself (timed stop, end of the session). */
    void stopHere() noexcept { playing.store (false); }

    std::atomic<bool> playing { false };
    std::atomic<int> stopCountdown { 0 };
    std::atomic<juce::int64> position { 0 };
    std::atomic<juce::int64> pending { -1 };
    std::atomic<bool> loopOn { false };
    std::atomic<juce::int64> loopFrom { 0 }, loopTo { 0 };
};

} // namespace vesk
