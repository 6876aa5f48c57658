#pragma once

#include "dsp/Limiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

struct TrackLive;

/** What a master strip keeps between blocks: one in the engine, one per offline render.
    Its owner prepares the limiter for the stream's rate; the strip only resets it. */
struct MasterStripState
{
    Limiter limiter;
    float lastGain = -1.0f;      // master fader gain of the previous block; -1 = none
    bool limiterReady = false;   // reset since the limiter was last switched on
    juce::MidiBuffer midi;       // always empty; handed to the master inserts
};

/** The last stage of a mix, in place on the first count samples of a stereo buffer:
    master inserts, master fader (a ramp from the previous block's gain), master limiter
    at the master's ceiling when it is on, and the master's meters. Mono and dim are not
    applied here: they belong to the listening outputs only. Audio thread or an offline
    render's thread; allocates nothing. */
void renderMasterStrip (MasterStripState& state, TrackLive& master, juce::AudioBuffer<float>& buffer, int count) noexcept;

/** Latency of the master strip: its sounding inserts plus, with its limiter on, the
    limiter's latency at rate. From the audio thread the chain is only try-locked. */
int masterLatency (const TrackLive& master, double rate, bool fromAudioThread) noexcept;

} // namespace vesk
