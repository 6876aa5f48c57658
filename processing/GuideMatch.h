#pragma once

#include "model/Clip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{

/** The building blocks of aligning takes to the guide. They compare how the loudness of
    two signals evolves, never their samples: envelopes of short windows, a normalised
    cross-correlation over a range of lags, the span that holds speech, and a plain mono
    mix of clips to measure. Pure functions; any thread but the audio thread. */

/** The best lag of a take against the guide. lag > 0: the take must move later. */
struct GuideMatch
{
    bool found = false;
    double lag = 0.0;          // samples
    double similarity = 0.0;   // 0..1
};

/** The outcome of crossCorrelate: the best lag, its score and the mean score of the range. */
struct LagSearch
{
    int lag = 0;
    double best = -2.0;
    double mean = 0.0;
};

/** Where the sound of a buffer starts and ends, in samples from its start (end exclusive). */
struct ActiveSpan
{
    bool found = false;
    juce::int64 start = 0, end = 0;
};

/** One RMS value a window of `window` samples (at least 1) over all channels together;
    the last window may be shorter. */
std::vector<float> rmsEnvelope (const juce::AudioBuffer<float>& buffer, int window);

/** ln (1000 x + 1) of every value, less the mean of the results. */
std::vector<float> logEnvelope (std::vector<float> envelope);

/** Scores every lag L in [from, to]: the products a[j] b[j - L] summed over the indexes
    both cover (at least four, else the score is 0) and divided by the product of the two
    whole envelopes' norms. The first of equal best scores wins. A positive lag means that
    b's content at k lines up with a's at k + L. */
LagSearch crossCorrelate (const std::vector<float>& a, const std::vector<float>& b, int from, int to);

/** The lag, within +-maxShiftSeconds, that lines the take up with the guide: a search on
    10 ms log envelopes refined on 1 ms ones around the best lag. Both buffers must have
    the same length. The similarity is how far the best score stands above the mean score
    of the range, 0..1. */
GuideMatch matchToGuide (const juce::AudioBuffer<float>& guide, const juce::AudioBuffer<float>& take, double rate,
                         double maxShiftSeconds);

/** From the first to the last run of three 10 ms windows whose RMS lies above the peak
    window's less dbBelowPeak (dbBelowPeak of 100 or more: above 0). Not found for a
    buffer whose loudest window stays below 0.0001. */
ActiveSpan findActiveSpan (const juce::AudioBuffer<float>& buffer, double rate, double dbBelowPeak);

/** The clips mixed to one channel over [from, from + length) of the timeline: each clip's
    channels averaged, times its gain (silent at or below -79.5 dB). Muted clips and clips
    without audio (none, or a missing file) are left out; fades, envelopes and the track's
    strip play no part. One channel of max(1, length) samples. */
juce::AudioBuffer<float> renderClipsMono (const std::vector<const Clip*>& clips, juce::int64 from, juce::int64 length);

} // namespace vesk
