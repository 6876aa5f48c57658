#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vesk
{

class AudioEngine;

/** How the main window drives the engine's transport: only by writing its atomics, in
    the order the audio thread relies on. Message thread. */
namespace transport
{
/** 0 into stopCountdown, then true into playing. */
void play (AudioEngine& engine);

/** False into playing: the engine fades out and stays stopped. */
void stop (AudioEngine& engine);

/** A position (negative counts as 0) into pendingLocate, applied at the next sub-block. */
void locate (AudioEngine& engine, juce::int64 position);

/** loopStart and loopEnd, then loopOn; a range that is not start < end switches the loop
    off instead. */
void setLoop (AudioEngine& engine, juce::int64 start, juce::int64 end, bool on);

/** Starts playing and lets the engine stop itself after samples samples. */
void playFor (AudioEngine& engine, int samples);

/** The main window's device-rate handler: ignores a rate within 0.5 Hz of the session's;
    otherwise calls changeRate with the new rate (the session's rate change and the
    plug-ins prepared again), then moves the pending start position (the pending locate,
    or the play position when none is pending) and the loop range by new / old rate,
    truncated; the loop stays on only when its converted start is before its end.
    True when the rate changed. */
bool followDeviceRate (AudioEngine& engine, double newRate, double sessionRate,
                       const std::function<void (double)>& changeRate);
} // namespace transport

} // namespace vesk
