#include "processing/GuideMatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
// Independent partial sums let the compiler keep several products in flight.
double sumOfSquares (const float* x, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += (double) x[i] * (double) x[i];
        s1 += (double) x[i + 1] * (double) x[i + 1];
        s2 += (double) x[i + 2] * (double) x[i + 2];
        s3 += (double) x[i + 3] * (double) x[i + 3];
    }
    for (; i < n; ++i)
        s0 += (double) x[i] * (double) x[i];
    return (s0 + s1) + (s2 + s3);
}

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

int windowOf (double rate, double seconds) { return std::max (1, (int) std::lround (rate * seconds)); }
} // namespace

std::vector<float> rmsEnvelope (const juce::AudioBuffer<float>& buffer, int window)
{
    window = std::max (1, window);
    const int samples = buffer.getNumSamples(), channels = buffer.getNumChannels();
    std::vector<float> envelope ((size_t) ((samples + window - 1) / window), 0.0f);
    if (buffer.hasBeenCleared() || channels < 1)
        return envelope;

    for (size_t k = 0; k < envelope.size(); ++k)
    {
        const int from = (int) k * window, n = std::min (window, samples - from);
        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            sum += sumOfSquares (buffer.getReadPointer (ch, from), n);
        envelope[k] = (float) std::sqrt (sum / (double) std::max (1, n * channels));
    }
    return envelope;
}

std::vector<float> logEnvelope (std::vector<float> envelope)
{
    double total = 0.0;
    for (auto& v : envelope)
    {
        v = std::log (1000.0f * v + 1.0f);
        total += v;
    }

    if (! envelope.empty())
    {
        const auto mean = (float) (total / (double) envelope.size());
        for (auto& v : envelope)
            v -= mean;
    }
    return envelope;
}

LagSearch crossCorrelate (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    LagSearch result;
    const int na = (int) a.size(), nb = (int) b.size();
    const auto norm = std::max (std::sqrt (sumOfSquares (a.data(), na)) * std::sqrt (sumOfSquares (b.data(), nb)), 1e-9);

    double total = 0.0;
    for (int lag = from; lag <= to; ++lag)
    {
        const int lo = std::max (0, lag), hi = (int) std::min ((juce::int64) nb + lag, (juce::int64) na);
        const auto score = hi - lo >= 4 ? dot (a.data() + lo, b.data() + (lo - lag), hi - lo) / norm : 0.0;
        total += score;
        if (score > result.best)
        {
            result.best = score;
            result.lag = lag;
        }
    }

    result.mean = total / (double) std::max (1, to - from + 1);
    return result;
}

GuideMatch matchToGuide (const juce::AudioBuffer<float>& guide, const juce::AudioBuffer<float>& take, double rate,
                         double maxShiftSeconds)
{
    GuideMatch match;
    const int n = guide.getNumSamples();
    if (take.getNumSamples() != n || n <= 1)
        return match;

    const int coarseWindow = windowOf (rate, 0.01);
    const auto guideCoarse = logEnvelope (rmsEnvelope (guide, coarseWindow));
    if (guideCoarse.size() < 8)
        return match;

    const auto takeCoarse = logEnvelope (rmsEnvelope (take, coarseWindow));
    const int reach = std::max (1, (int) std::ceil (maxShiftSeconds / 0.01));
    const auto coarse = crossCorrelate (guideCoarse, takeCoarse, -reach, reach);
    if (coarse.best <= 0.0)
        return match;

    // Ten 1 ms windows are taken for one 10 ms window, whatever the rounding of either.
    const int fineWindow = windowOf (rate, 0.001);
    const auto fine = crossCorrelate (logEnvelope (rmsEnvelope (guide, fineWindow)),
                                      logEnvelope (rmsEnvelope (take, fineWindow)),
                                      10 * coarse.lag - 20, 10 * coarse.lag + 20);

    match.found = true;
    match.lag = (double) fine.lag * fineWindow;
    match.similarity = juce::jlimit (0.0, 1.0, (coarse.best - coarse.mean) / std::max (1.0 - coarse.mean, 0.05));
    return match;
}

ActiveSpan findActiveSpan (const juce::AudioBuffer<float>& buffer, double rate, double dbBelowPeak)
{
    ActiveSpan span;
    const int window = windowOf (rate, 0.01);
    const auto envelope = rmsEnvelope (buffer, window);
    if (envelope.empty())
        return span;

    const auto peak = *std::max_element (envelope.begin(), envelope.end());
    if (peak < 0.0001f)
        return span;

    const auto threshold = dbBelowPeak < 100.0 ? (double) peak * std::pow (10.0, -dbBelowPeak / 20.0) : 0.0;

    int run = 0;
    juce::int64 first = -1, last = -1;
    for (size_t i = 0; i < envelope.size(); ++i)
    {
        run = (double) envelope[i] > threshold ? run + 1 : 0;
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
        span.end = (last + 1) * window;
    }
    return span;
}

juce::AudioBuffer<float> renderClipsMono (const std::vector<const Clip*>& clips, juce::int64 from, juce::int64 length)
{
    // An AudioBuffer holds at most an int's count of samples.
    length = juce::jlimit ((juce::int64) 1, (juce::int64) std::numeric_limits<int>::max(), length);
    juce::AudioBuffer<float> out (1, (int) length);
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
        const auto begin = std::max ({ from, clip->start, -shift });
        const auto end = std::min ({ clip->start + clip->length, from + length, (juce::int64) source.getNumSamples() - shift });
        if (end <= begin)
            continue;

        const auto gain = (float) (std::pow (10.0, (double) clip->gainDb / 20.0) / channels);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::addWithMultiply (mix + (begin - from), source.getReadPointer (ch, (int) (begin + shift)),
                                                          gain, (int) (end - begin));
    }
    return out;
}

} // namespace vesk
