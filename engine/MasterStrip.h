#pragma once

#include "dsp/Limiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

class StripProcessor;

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
    the master processor's inserts, master fader (a ramp from the previous block's gain),
    master limiter at the master's ceiling when it is on, and the processor's meters. Mono
    and dim are not applied here: they belong to the listening outputs only. Audio thread
    or an offline render's thread; allocates nothing. */
void renderMasterStrip (MasterStripState& state, StripProcessor& master, juce::AudioBuffer<float>& buffer,
                        int count) noexcept;

} // namespace vesk
