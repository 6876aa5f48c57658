#pragma once

#include "support/MediaFiles.h"

#include <vector>

namespace vesk::test
{

/** A click (one sample at 0.8) at every whole second of rate, from second `first` on,
    over a quiet low hum so that lossy encoders keep a steady bit rate. */
Signal clicksAtWholeSeconds (double rate, int first = 0);

/** Where the click nearest `around` (within 0.05 s at rate) lies in channel ch: the
    centre of the energy within 16 samples of the loudest sample, in samples. A click
    smeared by a codec or an interpolator still has one well-defined centre. */
double clickPosition (const juce::AudioBuffer<float>& audio, int ch, double around, double rate);

/** The loudest sample within 0.05 s of `around`. */
int loudestSample (const juce::AudioBuffer<float>& audio, int ch, double around, double rate);

/** Reads a whole audio file with JUCE's basic formats (rate set from the file). */
juce::AudioBuffer<float> readAudioFile (const juce::File& file, double& rate);

} // namespace vesk::test
