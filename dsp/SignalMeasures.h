#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

/** Pitch of channel 0 of buffer between from and to, read from its upward zero crossings:
    the indices i with from < i < to where sample i - 1 <= 0 and sample i > 0, counted and
    scaled to crossings per second (count x sampleRate / (to - from)). Positions are clamped
    to the buffer; 0 for an empty range or a buffer without channels. Any thread. */
double zeroCrossingRate (const juce::AudioBuffer<float>& buffer, int from, int to, double sampleRate);

/** Where sound begins in channel 0 at or after startSeconds: the first 240-sample window,
    stepped by 48 samples, whose RMS exceeds 0.05, as seconds from the buffer's start at a
    fixed 48000 Hz. -1 when no window qualifies (also for a buffer without channels or one
    marked clear). Any thread. */
double findOnsetSeconds (const juce::AudioBuffer<float>& buffer, double startSeconds);

} // namespace vesk
