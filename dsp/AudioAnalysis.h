#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace vesk
{

/** Stateless measurements of a region of a buffer (normally an asset's samples, from a
    clip's offset for its length). Levels are in dB with -120 standing for silence;
    positions are relative to the region's start. They allocate only their result and
    may run on any thread except the audio thread. Samples of the region that lie outside
    the buffer count as silence. */

/** One level a window of `window` samples (the last window may be shorter): the loudest
    channel's RMS in dB, never below -120. An empty region gives an empty list. */
std::vector<float> levelEnvelope (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                                  int window);

/** The sounding stretches of the region as ascending, disjoint (begin, end) pairs within
    0..length, end exclusive. Levels are measured in 5 ms windows (at least 32 samples);
    a stretch ends after at least minSilenceSeconds (whole windows, at least one) at or
    below thresholdDb; each stretch is widened by padSeconds on both sides and stretches
    that then touch or overlap are merged. Silence gives an empty list. */
std::vector<std::pair<juce::int64, juce::int64>> findPhrases (const juce::AudioBuffer<float>& buffer,
                                                                juce::int64 start, juce::int64 length,
                                                                double sampleRate, float thresholdDb,
                                                                double minSilenceSeconds, double padSeconds);

} // namespace vesk
