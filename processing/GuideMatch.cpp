/*
 * Finds the shift, and where needed the tempo, at which a take's loudness best follows a guide's.
 * Both renders become decibel envelopes held above a floor, and a stretch of the take is
 * correlated with the guide at each lag. The GuideComparison constructor prepares the 10 ms
 * envelopes, floors and speech span once; its searches only read them. A search settles lag and
 * tempo on those coarse windows, then measures 1 ms windows around the result. Lags are returned
 * in samples, positive when the guide has the sound later.
 */
#include "processing/GuideMatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
// Independent partial sums let the compiler keep several products in flight.
double dot (const float* a, const float* b, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += (double) a[i] * (double) b[i];
        s1 += (double) a[i + 1] * (double) b[i + 1];
        s2 += (double) a[i + 2] * (double) b[i + 2];
        s3 += (double) a[i + 3] * (double) b[i + 3];
    }
    for (; i < n; ++i)
        s0 += (double) a[i] * (double) b[i];
    return (s0 + s1) + (s2 + s3);
}

// Never below one sample, so callers can divide by it. Rounding means ten fine windows need not
// make a coarse one: at 44.1 kHz they are 44 and 441 samples.
int windowOf (double rate, double seconds) { return std::max (1, (int) std::lround (rate * seconds)); }

std::vector<float> inDecibels (std::vector<float> envelope)
{
    // Zero has no logarithm, so digital silence takes the -120 dB that also bounds the quietest
    // windows.
    for (auto& v : envelope)
        v = v > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (v)) : -120.0f;
    return envelope;
}

void holdAbove (std::vector<float>& envelope, float floor)
{
    for (auto& v : envelope)
        v = std::max (v, floor);
}

struct Levels
{
    bool sounding = false;
    float background = -120.0f, speech = -120.0f;
};

// The level a fifth of the windows stay under, and the one only 2 % exceed. The digital
// silence before the first and after the last sounding window does not count: the window
// around a clip is not the clip's own silence.
Levels levelsOf (const std::vector<float>& decibels)
{
    const auto sounding = [] (float v) { return v > -119.0f; };
    const auto first = std::find_if (decibels.begin(), decibels.end(), sounding);
    const auto last = std::find_if (decibels.rbegin(), decibels.rend(), sounding);

    Levels levels;
    if (first == decibels.end())
        return levels;

    // last is a reverse iterator; its base() is one past the last sounding window, so that window
    // is included.
    std::vector<float> values (first, last.base());
    const auto at = [&values] (double fraction)
    {
        // The index is rounded down: of 11 values, 0.2 picks the third lowest and 0.98 the tenth.
        // nth_element reorders the list but keeps its values, so the second call is unaffected by
        // the first.
        const auto nth = values.begin() + (std::ptrdiff_t) (fraction * (double) (values.size() - 1));
        std::nth_element (values.begin(), nth, values.end());
        return *nth;
    };
    levels.sounding = true;
    levels.background = at (0.2);
    levels.speech = at (0.98);
    return levels;
}

// RMS over all channels of `count` windows of `window` samples from window `first`; the
// last window of the buffer may be shorter, windows outside it are 0.
std::vector<float> rmsWindows (const juce::AudioBuffer<float>& buffer, int window, int first, int count)
{
    const int samples = buffer.getNumSamples(), channels = buffer.getNumChannels();
    std::vector<float> envelope ((size_t) std::max (0, count), 0.0f);
    if (buffer.hasBeenCleared() || channels < 1)
        return envelope;

    for (int k = 0; k < count; ++k)
    {
        // Worked out in 64 bits, and it may be negative: the fine search asks for windows before
        // the buffer's start, which stay 0.
        const auto from = (juce::int64) (first + k) * window;
        if (from < 0 || from >= samples)
            continue;

        const int n = (int) std::min ((juce::int64) window, samples - from);
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            sum += dot (buffer.getReadPointer (ch, (int) from), buffer.getReadPointer (ch, (int) from), n);
        // Divided by the samples actually read, so a short last window is not made quieter by the
        // part it lacks.
        envelope[(size_t) k] = (float) std::sqrt (sum / (double) std::max (1, n * channels));
    }
    return envelope;
}

// Means of `by` values at a time.
std::vector<float> averaged (const std::vector<float>& values, int by)
{
    std::vector<float> out ((values.size() + (size_t) by - 1) / (size_t) by, 0.0f);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto end = std::min (values.size(), (i + 1) * (size_t) by);
        double sum = 0.0;
        for (auto j = i * (size_t) by; j < end; ++j)
            sum += values[j];
        out[i] = (float) (sum / (double) (end - i * (size_t) by));
    }
    return out;
}

// matchSpan of b's values [from, to) made `ratio` times as long about position `about`
// (linear interpolation; bOutside beyond b): the lag puts b's `about` at a's about + lag.
SpanMatch matchStretched (const std::vector<float>& a, const std::vector<float>& b, int from, int to, double about,
                          double ratio, int lagFrom, int lagTo, int apart, float outside, float bOutside)
{
    // Without a stretch the range is clipped to b's own values; the interpolating path below fills
    // what lies beyond b with bOutside instead.
    if (std::abs (ratio - 1.0) < 1.0e-9)
        return matchSpan (a, b, from, to, lagFrom, lagTo, apart, outside);

    // The stretched range is widened to whole indexes. For 10 to 20 about 14 at ratio 1.5 it runs
    // from 8 to 23: first is 8 and count 15.
    const auto first = (int) std::floor (about - (about - from) * ratio);
    const auto count = std::max (1, (int) std::ceil (about + (to - about) * ratio) - first);
    const auto at = [&] (int j) { return j >= 0 && j < (int) b.size() ? b[(size_t) j] : bOutside; };

    std::vector<float> stretched ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        // The inverse mapping, from a stretched index to its place in b: with about 14 and ratio
        // 1.5, index 20 reads b at 18.
        const auto x = about + (first + i - about) / ratio;
        const auto k = (int) std::floor (x);
        stretched[(size_t) i] = at (k) + (float) (x - k) * (at (k + 1) - at (k));
    }

    // Stretched value i stands where b's position first + i went.
    auto found = matchSpan (a, stretched, 0, count, first + lagFrom, first + lagTo, apart, outside);
    // The stretched list starts at index 0, so the lag found includes first; without this the
    // result would not be the move of `about`. The ratio is left for the caller to record.
    found.lag -= first;
    return found;
}

// Plain division rounds towards zero, which would shift ranges that start before the window. With
// d = 4, 7 goes down to 1 and up to 2, -7 down to -2 and up to -1. d must be positive.
int divideDown (juce::int64 x, int d) { return (int) (x >= 0 ? x / d : -((-x + d - 1) / d)); }
int divideUp (juce::int64 x, int d) { return -divideDown (-x, d); }
} // namespace

double SpanMatch::similarity() const noexcept
{
    // How much of the room above the runner-up the best score takes: 0.9 against 0.6 gives 0.3 /
    // 0.4 = 0.75. A line that fits two places equally well scores 0, however good the fit. The
    // lower bound on the divisor covers a runner-up near 1.
    return found ? juce::jlimit (0.0, 1.0, (best - second) / std::max (1.0 - second, 1.0e-9)) : 0.0;
}

juce::int64 SpanMatch::lagAt (juce::int64 position) const noexcept
{
    // The lag grows with the distance from the fixed point `about`: at ratio 1.02, a position
    // 48000 samples after it moves 960 samples more.
    return lag + std::llround ((double) (position - about) * (ratio - 1.0));
}

std::vector<float> rmsEnvelope (const juce::AudioBuffer<float>& buffer, int window)
{
    window = std::max (1, window);
    return rmsWindows (buffer, window, 0, (buffer.getNumSamples() + window - 1) / window);
}

SpanMatch matchSpan (const std::vector<float>& a, const std::vector<float>& b, int from, int to, int lagFrom,
                     int lagTo, int apart, float outside)
{
    SpanMatch match;
    // Clipping the range leaves the lag's meaning alone, since a lag is added to b's own index and
    // not counted from `from`.
    from = std::max (0, from);
    to = std::min ((int) b.size(), to);
    const int n = to - from;
    if (n < 4 || lagFrom > lagTo)
        return match;

    // b's stretch less its mean: its products with a's values are then the covariance.
    double mean = 0.0;
    for (int j = from; j < to; ++j)
        mean += b[(size_t) j];
    mean /= n;

    std::vector<float> centred ((size_t) n);
    double energy = 0.0;
    for (int j = 0; j < n; ++j)
    {
        centred[(size_t) j] = (float) (b[(size_t) (from + j)] - mean);
        energy += (double) centred[(size_t) j] * centred[(size_t) j];
    }
    // A flat stretch has no shape to compare, and its energy would be a divisor near zero below.
    if (energy < 1.0e-9)
        return match;

    // The values of a that the lags reach, with sums for each lag's mean and variance.
    const int first = from + lagFrom, count = n + lagTo - lagFrom;
    // Entry i is a's value at first + i. With n = 100 and lags -5 to 5, 110 entries cover all 11
    // placements; where a placement hangs over a's edge it meets `outside`, so those lags can
    // still be scored.
    std::vector<float> reach ((size_t) count);
    std::vector<double> sums ((size_t) count + 1, 0.0), squares ((size_t) count + 1, 0.0);
    for (int i = 0; i < count; ++i)
    {
        const auto k = first + i;
        const auto v = k >= 0 && k < (int) a.size() ? a[(size_t) k] : outside;
        reach[(size_t) i] = v;
        sums[(size_t) i + 1] = sums[(size_t) i] + v;
        squares[(size_t) i + 1] = squares[(size_t) i] + (double) v * v;
    }

    std::vector<double> scores ((size_t) (lagTo - lagFrom + 1), 0.0);
    for (size_t i = 0; i < scores.size(); ++i)
    {
        // Differences of the running sums give the total and the squared deviation of the n values
        // under this lag without another pass. The score is then the correlation coefficient, -1
        // to 1, which ignores a level difference between the two; a flat part of a keeps 0.
        const auto sum = sums[i + (size_t) n] - sums[i];
        const auto spread = squares[i + (size_t) n] - squares[i] - sum * sum / n;
        if (spread > 1.0e-9)
            scores[i] = dot (reach.data() + i, centred.data(), n) / std::sqrt (spread * energy);
    }

    // A tie keeps the earliest lag.
    size_t best = 0;
    for (size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[best])
            best = i;

    // The runner-up must be a peak of its own at least `apart` from the best, otherwise the slope
    // of the same bump would count as a rival. The first and last lags cannot be peaks, having one
    // neighbour only.
    for (size_t i = 1; i + 1 < scores.size(); ++i)
    {
        const bool peak = scores[i] > scores[i - 1] && scores[i] >= scores[i + 1];
        if (peak && std::abs ((int) i - (int) best) >= apart)
            match.second = std::max (match.second, scores[i]);
    }

    // The lag and score are filled in even when no lag correlates positively, so callers must
    // check found first.
    match.found = scores[best] > 0.0;
    match.lag = lagFrom + (int) best;
    match.best = scores[best];
    return match;
}

GuideComparison::GuideComparison (juce::AudioBuffer<float> guideAudio, juce::AudioBuffer<float> takeAudio,
                                  double sampleRate)
    : guideRender (std::move (guideAudio)), takeRender (std::move (takeAudio)), rate (sampleRate),
      coarseWindow (windowOf (sampleRate, 0.01)), fineWindow (windowOf (sampleRate, 0.001))
{
    // The linear envelope is kept beside the decibel one because activeSpanOf works on amplitudes.
    const auto takeLinear = rmsEnvelope (takeRender, coarseWindow);
    guideCoarse = inDecibels (rmsEnvelope (guideRender, coarseWindow));
    takeCoarse = inDecibels (takeLinear);

    const auto g = levelsOf (guideCoarse), t = levelsOf (takeCoarse);
    usableLevels = g.sounding && t.sounding;
    if (! usableLevels)
        return;

    // The shallower of the two sets the depth both are measured to: speech is what rises
    // 10 dB above the background (at most 30 dB under the speech level), and the envelopes
    // are held 6 dB above it, so the guide's music and the take's silence look alike.
    const auto contrast = std::min (g.speech - g.background, t.speech - t.background);
    // With the guide at -20 over -60 dB and the take at -25 over -75, contrast is 40, depth 30 and
    // hold 34, so the floors are -54 and -59. At low contrast, hold stays 3 dB beyond depth, so
    // the floor does not reach the speech threshold's depth.
    depth = juce::jlimit (6.0f, 30.0f, contrast - 10.0f);
    const auto hold = std::max (depth + 3.0f, contrast - 6.0f);
    // Uses the take's contrast alone, so a guide with loud music does not raise it.
    ownTakeThreshold = t.speech - juce::jlimit (6.0f, 30.0f, t.speech - t.background - 10.0f);

    takeSpeech = t.speech;
    guideFloor = g.speech - hold;
    takeFloor = takeSpeech - hold;
    holdAbove (guideCoarse, guideFloor);
    holdAbove (takeCoarse, takeFloor);

    // activeSpanOf wants a distance below the peak, so the absolute threshold is turned into one.
    const auto peak = *std::max_element (takeCoarse.begin(), takeCoarse.end());
    speech = activeSpanOf (takeLinear, coarseWindow, (double) (peak - takeThreshold()));
}

std::vector<float> GuideComparison::fineLevels (bool ofGuide, int first, int count) const
{
    // Held at the same floors as the coarse envelopes, so windows outside the render look like
    // background.
    auto levels = inDecibels (rmsWindows (ofGuide ? guideRender : takeRender, fineWindow, first, count));
    holdAbove (levels, ofGuide ? guideFloor : takeFloor);
    return levels;
}

SpanMatch GuideComparison::searchAtTempo (int from, int to, int lagFrom, int lagTo, int apart) const
{
    // A fit of 0.9 or more at the original tempo ends the search here, sparing the 23 ratios
    // below.
    auto plain = matchSpan (guideCoarse, takeCoarse, from, to, lagFrom, lagTo, apart, guideFloor);
    if (plain.found && plain.best >= 0.9)
        return plain;

    // A take said a little faster or slower: the stretch made 0.8 to 1.24 times as long
    // about its middle. The ratios are tried on 40 ms windows, the best one again on 10 ms.
    constexpr int coarser = 4;
    const auto guideWide = averaged (guideCoarse, coarser), takeWide = averaged (takeCoarse, coarser);
    const auto wideFrom = divideDown (from, coarser), wideTo = divideUp (to, coarser);
    const auto wideMiddle = 0.5 * (wideFrom + wideTo);

    double bestRatio = 1.0, bestScore = -1.0;
    for (int step = 0; step <= 22; ++step)
    {
        const auto ratio = 0.8 + 0.02 * step;
        // Lag limits are rounded inwards, so no ratio is judged at a lag the caller excluded: -50
        // to 50 becomes -12 to 12 wide windows.
        const auto found = matchStretched (guideWide, takeWide, wideFrom, wideTo, wideMiddle, ratio, divideUp (lagFrom, coarser),
                                           divideDown (lagTo, coarser), std::max (1, apart / coarser), guideFloor, takeFloor);
        if (found.found && found.best > bestScore)
        {
            bestScore = found.best;
            bestRatio = ratio;
        }
    }
    // Also taken when no ratio matched, as bestRatio is then still 1. The tolerance absorbs
    // rounding in 0.8 + 0.02 * 10.
    if (std::abs (bestRatio - 1.0) < 0.005)
        return plain;

    auto found = matchStretched (guideCoarse, takeCoarse, from, to, 0.5 * (from + to), bestRatio, lagFrom, lagTo, apart,
                                 guideFloor, takeFloor);
    // The ratio won on 40 ms windows; it must also beat the unstretched fit on 10 ms ones.
    if (! found.found || found.best <= plain.best)
        return plain;

    found.ratio = bestRatio;
    return found;
}

SpanMatch GuideComparison::locate (juce::int64 from, juce::int64 to, juce::int64 lagFrom, juce::int64 lagTo,
                                   bool anyTempo, double ratio, juce::int64 about) const
{
    if (! usableLevels)
        return {};

    const auto apart = std::max (1, (int) std::lround (0.1 * rate / coarseWindow));
    // The stretch is rounded outwards to keep all its sound, the lags inwards to stay in range. At
    // 48 kHz, samples 1000 to 2000 become windows 2 to 5, and lags of -1000 to 1000 become -2 to
    // 2.
    const auto coarseFrom = divideDown (from, coarseWindow), coarseTo = divideUp (to, coarseWindow);
    const auto coarseLagFrom = divideUp (lagFrom, coarseWindow), coarseLagTo = divideDown (lagTo, coarseWindow);

    SpanMatch coarse;
    if (anyTempo)
    {
        coarse = searchAtTempo (coarseFrom, coarseTo, coarseLagFrom, coarseLagTo, apart);
        // The tempo search stretched about the middle of the rounded range, so the caller's
        // `about` is replaced by that point; lagAt and the fine pass must use the same one.
        about = (juce::int64) std::llround (0.5 * (coarseFrom + coarseTo) * coarseWindow);
    }
    else
    {
        coarse = matchStretched (guideCoarse, takeCoarse, coarseFrom, coarseTo, (double) about / coarseWindow, ratio,
                                 coarseLagFrom, coarseLagTo, apart, guideFloor, takeFloor);
        coarse.ratio = ratio;
    }
    if (! coarse.found)
        return coarse;

    // Refine on 1 ms windows within 20 ms of the coarse lag, measured only where needed:
    // the stretch (made `ratio` times as long about `about`) and the guide under it.
    const auto centre = (int) std::llround ((double) coarse.lag * coarseWindow / fineWindow);
    const auto around = (int) std::lround (0.02 * rate / fineWindow);
    const auto fineFrom = divideDown (from, fineWindow), fineTo = divideUp (to, fineWindow);
    const auto fineAbout = (double) about / fineWindow;
    // How far the stretched range reaches on either side of `about`, with two windows to spare for
    // the rounding in matchStretched.
    const auto reachBack = (int) std::ceil ((fineAbout - fineFrom) * coarse.ratio) + 2;
    const auto reachOn = (int) std::ceil ((fineTo - fineAbout) * coarse.ratio) + 2;
    // The guide is read from the leftmost window the lowest lag can touch; the count then runs to
    // the rightmost one of the highest lag.
    const auto guideFirst = (int) std::floor (fineAbout) - reachBack + centre - around;
    const auto guideCount = reachBack + reachOn + 2 * around + 1;

    // Local indexes: the stretch's first window is 0 in its list, the guide's first is 0 in its.
    const auto fine = matchStretched (fineLevels (true, guideFirst, guideCount), fineLevels (false, fineFrom, fineTo - fineFrom),
                                      0, fineTo - fineFrom, fineAbout - fineFrom, coarse.ratio,
                                      centre - around + fineFrom - guideFirst, centre + around + fineFrom - guideFirst,
                                      guideCount, guideFloor, takeFloor);

    // Undoes both local origins, then turns windows into samples. When the fine pass finds
    // nothing, the coarse lag stands with a detail of 0. The similarity still rests on the coarse
    // scores.
    coarse.lag = (fine.found ? fine.lag - fineFrom + guideFirst : centre) * fineWindow;
    coarse.detail = fine.found ? fine.best : 0.0;
    coarse.about = about;
    return coarse;
}

GuideMatch matchToGuide (const GuideComparison& comparison, double rate, double maxShiftSeconds)
{
    GuideMatch match;
    const auto samples = (juce::int64) comparison.guide().getNumSamples();
    const auto& span = comparison.takeSpan();
    if (samples <= 1 || ! comparison.usable() || ! span.found || samples < 8 * windowOf (rate, 0.01))
        return match;

    // At least one coarse window, so a maximum shift of 0 still compares the neighbouring lags.
    const auto reach = std::max ((juce::int64) windowOf (rate, 0.01), (juce::int64) std::llround (rate * maxShiftSeconds));
    // Some pause on each side brings the rise and fall of the speech into the compared shape.
    const auto pad = (juce::int64) std::llround (rate * 0.2);
    const auto found = comparison.locate (span.start - pad, span.end + pad, -reach, reach, true);
    if (! found.found)
        return match;

    match.found = true;
    match.lag = (double) found.lag;
    match.similarity = found.similarity();
    match.tempo = found.ratio;
    match.detail = found.detail;
    return match;
}

GuideMatch matchToGuide (const juce::AudioBuffer<float>& guide, const juce::AudioBuffer<float>& take, double rate,
                         double maxShiftSeconds)
{
    // Lags are counted between equal positions of the two buffers, so both must cover the same
    // window.
    if (take.getNumSamples() != guide.getNumSamples() || guide.getNumSamples() <= 1)
        return {};
    return matchToGuide (GuideComparison (guide, take, rate), rate, maxShiftSeconds);
}

ActiveSpan activeSpanOf (const std::vector<float>& envelope, int window, double dbBelowPeak)
{
    ActiveSpan span;
    if (envelope.empty())
        return span;

    const auto peak = *std::max_element (envelope.begin(), envelope.end());
    // A peak under -80 dBFS counts as silence, with no span.
    if (peak < 0.0001f)
        return span;

    // 20 dB gives a tenth of the peak; from 100 dB on, every window above zero counts.
    const auto threshold = dbBelowPeak < 100.0 ? (double) peak * std::pow (10.0, -dbBelowPeak / 20.0) : 0.0;

    int run = 0;
    juce::int64 first = -1, last = -1;
    for (size_t i = 0; i < envelope.size(); ++i)
    {
        run = (double) envelope[i] > threshold ? run + 1 : 0;
        // Three loud windows in a row are needed, so a brief click does not open or extend the
        // span. If windows 5 to 7 are loud, this first holds at 7 and first becomes 5; pauses
        // between runs stay inside the span.
        if (run >= 3)
        {
            if (first < 0)
                first = (juce::int64) i - 2;
            last = (juce::int64) i;
        }
    }

    if (first >= 0)
    {
        span.found = true;
        span.start = first * window;
        // The end is exclusive: windows 5 to 7 of 480 samples give 2400 to 3840.
        span.end = (last + 1) * window;
    }
    return span;
}

ActiveSpan findActiveSpan (const juce::AudioBuffer<float>& buffer, double rate, double dbBelowPeak)
{
    const int window = windowOf (rate, 0.01);
    return activeSpanOf (rmsEnvelope (buffer, window), window, dbBelowPeak);
}

juce::AudioBuffer<float> renderClipsMono (const std::vector<const Clip*>& clips, juce::int64 from, juce::int64 length)
{
    // An AudioBuffer holds at most an int's count of samples.
    length = juce::jlimit ((juce::int64) 1, (juce::int64) std::numeric_limits<int>::max(), length);
    juce::AudioBuffer<float> out (1, (int) length);
    // Clips are added into the buffer, so it must start from zeros.
    out.clear();
    auto* mix = out.getWritePointer (0);

    for (const auto* clip : clips)
    {
        if (clip == nullptr || clip->asset == nullptr || clip->asset->missing || clip->muted)
            continue;

        const auto& source = clip->asset->buffer;
        const int channels = source.getNumChannels();
        const bool audible = clip->gainDb > -79.5f;
        if (! audible || channels < 1 || source.hasBeenCleared())
            continue;

        // Timeline samples whose source index lies inside the asset.
        const auto shift = clip->offset - clip->start;
        // -shift is where source sample 0 falls on the timeline. A clip at 1000 with offset 300
        // has shift -700, so position 1000 reads sample 300, and a range reaching past either end
        // of the asset is cut.
        const auto begin = std::max ({ from, clip->start, -shift });
        const auto end = std::min ({ clip->start + clip->length, from + length, (juce::int64) source.getNumSamples() - shift });
        if (end <= begin)
            continue;

        // Dividing by the channel count makes the mix an average, so a stereo clip is no louder
        // than the same sound in mono.
        const auto gain = (float) (std::pow (10.0, (double) clip->gainDb / 20.0) / channels);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::addWithMultiply (mix + (begin - from), source.getReadPointer (ch, (int) (begin + shift)),
                                                          gain, (int) (end - begin));
    }
    return out;
}

} // namespace vesk
