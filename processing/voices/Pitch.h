#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::voices
{

/** The rate every pitch analysis runs at. */
inline constexpr double analysisRate = 16000.0;

/** Samples estimatePitch reads: a 512-sample window compared at lags up to 267. */
inline constexpr int pitchFrameLength = 779;

/** The signal low-passed below 3.5 kHz (fourth-order Butterworth, at most 0.45 of the rate)
    and brought to 16 kHz by linear interpolation: trunc (count x 16000 / rate) samples.
    Empty for no samples or a rate that is not positive. Any thread but the audio thread. */
std::vector<float> toAnalysisRate (const float* samples, juce::int64 count, double rate);

/** The fundamental frequency of pitchFrameLength samples at 16 kHz by the YIN method, in
    Hz (about 60 to 500), or 0 when the frame shows no clear period. Allocates nothing;
    any thread. */
float estimatePitch (const float* frame) noexcept;

} // namespace vesk::voices
