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

/** The attack points of the region, ascending: in 2.5 ms windows (at least 16 samples), a
    window at least -50 dB that rises by 18 - 14 * sensitivity dB (sensitivity limited to
    0..1) above the loudest of the eight windows 10 to 3 before it (at least -70 dB), at
    least minSpacingSeconds after the previous attack. Each position lies one window before
    the start of its rise, never before the previous attack's window. Nothing is found in
    the first ten windows. */
std::vector<juce::int64> detectAttacks (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                                        double sampleRate, double sensitivity, double minSpacingSeconds);

/** Integrated loudness (BS.1770 gating) of the region in LUFS, fed to the meter as stereo
    (the first channel twice for a mono buffer) in 400 ms chunks. With speechOnly, chunks
    whose level is below -45 dB are left out. -100 when nothing could be integrated (an
    empty or too short region, or every chunk left out). */
double measureBufferLoudness (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                              double sampleRate, bool speechOnly);

/** Percentage (0..100) of the region's 400 ms windows whose level is above -45 dB;
    0 for an empty region. */
double activityRatio (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                      double sampleRate);

} // namespace vesk
