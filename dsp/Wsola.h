#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

/** Pitch-keeping time-stretch by waveform-similarity overlap-add.

    Returns the region [start, start + length) of source made ratio times as long: the
    source's channel count and max(1, round(length * ratio)) samples. Frames of 40 ms
    (at least 256 samples) overlap by half under a periodic Hann window; each frame's
    source position is searched within a quarter frame of its nominal place for the best
    match with the previous frame's natural continuation, on the mean of the channels, so
    every channel takes the same positions. A length below 1 gives one silent sample.

    Pure function: any thread but the audio thread (it allocates). */
juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& source, int start, int length, double ratio,
                                       double sampleRate);

} // namespace vesk
