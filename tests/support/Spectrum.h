#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk::test
{

/** The frequency of the strongest component of n samples at rate: a Hann-windowed FFT
    (zero-padded to a power of two, at least four times n) with the peak bin refined by
    a parabola through the log magnitudes of it and its neighbours. */
double peakFrequency (const float* samples, int n, double rate);

/** RMS of n samples. */
double rms (const float* samples, int n);

} // namespace vesk::test
