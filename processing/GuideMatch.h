#pragma once

#include "model/Clip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{

/** The building blocks of aligning takes to the guide. They compare how the loudness of
    two signals evolves, never their samples: envelopes of short windows, a correlation of
    the take's speech with the guide over a range of lags, the span that holds speech, and
    a plain mono mix of clips to measure. Pure functions and values; any thread but the
    audio thread. */

/** The best lag of a take against the guide. lag > 0: the take must move later. */
struct GuideMatch
{
    bool found = false;
    double lag = 0.0;          // samples
    double similarity = 0.0;   // 0..1
    double tempo = 1.0;        // how much longer the take's speech fitted best (the lag lines up its middle)
    double detail = 0.0;       // how well the 1 ms envelopes agree at the lag: correlation, -1..1
};

/** Where the sound of a buffer starts and ends, in samples from its start (end exclusive). */
struct ActiveSpan
{
    bool found = false;
    juce::int64 start = 0, end = 0;
};

/** Where a stretch of one envelope fits another best: the lag, its score and the score of
    the best other peak. Scores are correlation coefficients (-1..1). */
struct SpanMatch
{
    bool found = false;
    int lag = 0;
    double best = -1.0;
    double second = 0.0;   // the highest other peak, never below 0
    double ratio = 1.0;    // how much longer the stretch was made to fit (GuideComparison::locate)
    juce::int64 about = 0; // the take's sample it was made longer about (GuideComparison::locate)
    double detail = 0.0;   // the score of the 1 ms refinement at the lag found (GuideComparison::locate)

    /** How far the best score stands above the best other peak, relative to a perfect
        match: (best - second) / (1 - second), 0..1; 0 when not found. */
    double similarity() const noexcept;

    /** The lag that puts the take's sample `position` on the guide, at the ratio found. */
    juce::int64 lagAt (juce::int64 position) const noexcept;
};

/** One RMS value a window of `window` samples (at least 1) over all channels together;
    the last window may be shorter. */
std::vector<float> rmsEnvelope (const juce::AudioBuffer<float>& buffer, int window);

/** Matches the values [from, to) of b against a shifted by each lag in [lagFrom, lagTo]
    (b's value at k against a's at k + lag) by their correlation coefficient, so that the
    level of either does not count, only the shape. Values of a outside it count as
    `outside`. `second` is the best score of another peak of the scores at least `apart`
    lags from the best. Not found when no score is above 0. */
SpanMatch matchSpan (const std::vector<float>& a, const std::vector<float>& b, int from, int to, int lagFrom,
                     int lagTo, int apart, float outside);

/** A guide and a take rendered over the same window, prepared for matching. Each is
    measured in dB over 10 ms and 1 ms windows. Its background (the level a fifth of its
    windows stay under: music or room noise on a guide; the digital silence before and
    after its sound does not count) and its speech level (the level only one in fifty
    exceed) give both the same depth under their speech: the envelopes are held above a
    floor at that depth and speech is what rises above a threshold at that depth, so that a
    guide over an underscore and a clean take compare alike. */
class GuideComparison
{
public:
    /** Takes the two renders, of the same length. */
    GuideComparison (juce::AudioBuffer<float> guide, juce::AudioBuffer<float> take, double rate);

    const juce::AudioBuffer<float>& guide() const noexcept { return guideRender; }
    const juce::AudioBuffer<float>& take() const noexcept { return takeRender; }

    /** True when both hold sound. */
    bool usable() const noexcept { return usableLevels; }

    /** The level in dB above which a window of the take counts as speech at the depth
        both are compared to. */
    float takeThreshold() const noexcept { return takeSpeech - depth; }

    /** The level in dB above which the take alone counts as speech: at the depth its own
        background allows, so that a clean take's soft onsets count even where the guide's
        music sets a shallower depth for comparing the two. */
    float takeOwnThreshold() const noexcept { return ownTakeThreshold; }

    /** The take's speech: from the first to the last run of three 10 ms windows above
        takeThreshold(). */
    const ActiveSpan& takeSpan() const noexcept { return speech; }

    /** Where the take's samples [from, to) fit the guide best within lags [lagFrom, lagTo]
        (samples): searched on 10 ms windows (`apart` is 100 ms), refined on 1 ms windows
        within +-20 ms. The stretch is compared made `ratio` times as long about the take's
        sample `about`, and the lag puts `about` at about + lag in the guide. With anyTempo
        a fit below 0.9 is tried again at ratios of 0.8 to 1.24 about the stretch's middle
        (steps of 0.02, chosen on 40 ms windows), so that a take said a little faster or
        slower still fits. The result holds the ratio and `about` it was compared at; its
        scores are the 10 ms search's, its detail the 1 ms refinement's. */
    SpanMatch locate (juce::int64 from, juce::int64 to, juce::int64 lagFrom, juce::int64 lagTo, bool anyTempo = false,
                      double ratio = 1.0, juce::int64 about = 0) const;

private:
    SpanMatch searchAtTempo (int from, int to, int lagFrom, int lagTo, int apart) const;
    /** Held dB levels of `count` 1 ms windows of the guide or the take from window `first`. */
    std::vector<float> fineLevels (bool ofGuide, int first, int count) const;

    juce::AudioBuffer<float> guideRender, takeRender;
    double rate;
    int coarseWindow, fineWindow;
    std::vector<float> guideCoarse, takeCoarse;
    float takeSpeech = -120.0f, depth = 30.0f;
    float guideFloor = -120.0f, takeFloor = -120.0f, ownTakeThreshold = -120.0f;
    bool usableLevels = false;
    ActiveSpan speech;
};

/** The lag, within +-maxShiftSeconds, that lines the take's speech up with the guide,
    refined to 1 ms. Both buffers must have the same length. The similarity is how far the
    correlation of the take's speech (with 200 ms around it) with the guide at that lag
    stands above the best other peak, relative to a perfect match:
    (best - second) / (1 - second), 0..1. */
GuideMatch matchToGuide (const juce::AudioBuffer<float>& guide, const juce::AudioBuffer<float>& take, double rate,
                         double maxShiftSeconds);

/** As matchToGuide, on a comparison made already. */
GuideMatch matchToGuide (const GuideComparison& comparison, double rate, double maxShiftSeconds);

/** From the first to the last run of three 10 ms windows whose RMS lies above the peak
    window's less dbBelowPeak (dbBelowPeak of 100 or more: above 0). Not found for a
    buffer whose loudest window stays below 0.0001. */
ActiveSpan findActiveSpan (const juce::AudioBuffer<float>& buffer, double rate, double dbBelowPeak);

/** findActiveSpan on an RMS envelope of windows of `window` samples. */
ActiveSpan activeSpanOf (const std::vector<float>& envelope, int window, double dbBelowPeak);

/** The clips mixed to one channel over [from, from + length) of the timeline: each clip's
    channels averaged, times its gain (silent at or below -79.5 dB). Muted clips and clips
    without audio (none, or a missing file) are left out; fades, envelopes and the track's
    strip play no part. One channel of max(1, length) samples. */
juce::AudioBuffer<float> renderClipsMono (const std::vector<const Clip*>& clips, juce::int64 from, juce::int64 length);

} // namespace vesk
