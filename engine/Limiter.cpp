/*
 * Holds peaks under a ceiling by delaying the audio while its gain is prepared. Each sample's
 * target enters a window whose minimum drives a gain that falls at once and recovers gradually; a
 * moving average of that gain then scales the delayed signal. prepare sets the values that depend
 * on the rate and calls reset, which gives the buffers the sizes process insists on.
 */
#include "engine/Limiter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vesk
{

namespace
{
// Minimum of the whole window: a full scan in independent lanes, so that the comparisons
// do not wait on one another (eight vectors of four with SSE).
inline float windowMinimum (const float* w, int n) noexcept
{
    int i = 0;
    float m = w[0];
#if defined(__SSE2__)
    if (n >= 32)
    {
        __m128 v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = _mm_loadu_ps (w + 4 * k);

        for (i = 32; i + 32 <= n; i += 32)
            for (int k = 0; k < 8; ++k)
                v[k] = _mm_min_ps (v[k], _mm_loadu_ps (w + i + 4 * k));

        for (; i + 4 <= n; i += 4)
            v[0] = _mm_min_ps (v[0], _mm_loadu_ps (w + i));

        __m128 r = _mm_min_ps (_mm_min_ps (_mm_min_ps (v[0], v[1]), _mm_min_ps (v[2], v[3])),
                               _mm_min_ps (_mm_min_ps (v[4], v[5]), _mm_min_ps (v[6], v[7])));
        r = _mm_min_ps (r, _mm_movehl_ps (r, r));
        r = _mm_min_ss (r, _mm_shuffle_ps (r, r, 1));
        m = _mm_cvtss_f32 (r);
    }
#endif
    // Takes the up to three values left by the vectors, or the whole window when it is shorter
    // than 32 or SSE2 is absent.
    for (; i < n; ++i)
        m = std::min (m, w[i]);

    return m;
}
} // namespace

Limiter::Limiter()
{
    // With this capacity in place, prepare at maxReservedRate or below does not allocate.
    const auto n = (size_t) lookaheadFor (maxReservedRate);
    delayL.reserve (n - 1);
    delayR.reserve (n - 1);
    targetWindow.reserve (n);
    averageWindow.reserve (n);
}

int Limiter::lookaheadFor (double rate) noexcept
{
    // 3 ms of samples: 144 at 48 kHz.
    return std::max (16, (int) std::lround (rate * 0.003));
}

void Limiter::prepare (double rate)
{
    sampleRate = rate;
    lookahead = lookaheadFor (rate);
    // One-pole recovery with an 80 ms time constant: about 63 % of the gap to a steady target
    // closes in that time.
    release = (float) (1.0 - std::exp (-1.0 / (rate * 0.08)));
    reset();
}

void Limiter::reset()
{
    const auto n = (size_t) lookahead;
    delayL.assign (n - 1, 0.0f);
    delayR.assign (n - 1, 0.0f);
    targetWindow.assign (n, 1.0f);
    averageWindow.assign (n, 1.0f);
    delayPos = 0;
    windowPos = 0;
    gain = 1.0f;
    // Must match the total of averageWindow, here n ones, because process only adjusts it by
    // differences.
    sum = (double) n;
}

float Limiter::process (juce::AudioBuffer<float>& buffer, int start, int count, float ceiling) noexcept
{
    const int n = lookahead;
    if (count <= 0 || n < 2 || targetWindow.size() != (size_t) n || averageWindow.size() != (size_t) n
        || delayL.size() != (size_t) (n - 1) || delayR.size() != (size_t) (n - 1) || buffer.getNumChannels() < 1)
        return 0.0f;

    count = std::min (count, buffer.getNumSamples() - start);
    if (start < 0 || count <= 0)
        return 0.0f;

    float* left = buffer.getWritePointer (0, start);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr;

    const float c = ceiling;
    const double nd = (double) n;
    float* targets = targetWindow.data();
    float* averages = averageWindow.data();
    float* dl = delayL.data();
    float* dr = delayR.data();
    float smallest = 1.0f;

    for (int i = 0; i < count; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : 0.0f;

        const float peak = std::max (std::abs (inL), std::abs (inR));
        targets[windowPos] = peak > c ? c / peak : 1.0f;

        const float m = windowMinimum (targets, n);
        if (m >= gain)
            gain += (m - gain) * release;
        else
            gain = m;

        sum += (double) gain - (double) averages[windowPos];
        averages[windowPos] = gain;
        if (++windowPos == n)
            windowPos = 0;

        const float a = (float) (sum / nd);
        smallest = std::min (smallest, a);

        // This sample went in n - 1 samples ago, so its target was in the window for all n gains
        // now averaged. None of them exceeds that target, so neither does their average; the clamp
        // below catches rounding.
        const float outL = dl[delayPos];
        const float outR = dr[delayPos];
        dl[delayPos] = inL;
        dr[delayPos] = inR;
        if (++delayPos == n - 1)
            delayPos = 0;

        left[i] = std::clamp (outL * a, -c, c);
        if (right != nullptr)
            right[i] = std::clamp (outR * a, -c, c);
    }

    buffer.setNotClear();

    if (smallest >= 1.0f)
        return 0.0f;
    if (smallest <= 0.0f)
        return 100.0f;
    return std::min (100.0f, -20.0f * std::log10 (smallest));
}

} // namespace vesk
