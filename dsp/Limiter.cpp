#include "dsp/Limiter.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <limits>

namespace vesk
{


Limiter::Limiter()
{
    const auto n = (size_t) lookaheadFor (maxReservedRate);
    const auto wide = n - 1 + (size_t) chunk;
    delayL.reserve (n - 1);
    delayR.reserve (n - 1);
    targetHistory.reserve (n - 1);
    averageWindow.reserve (n);
    for (auto* v : { &scratchL, &scratchR, &scratchTargets, &scratchMinimum })
        v->reserve (wide);
    scratchGain.reserve ((size_t) chunk);
    scratchSum.reserve ((size_t) chunk);
}

int Limiter::lookaheadFor (double rate) noexcept
{
    return std::max (16, (int) std::lround (rate * 0.003));
}

void Limiter::prepare (double rate)
{
    sampleRate = rate;
    lookahead = lookaheadFor (rate);
    release = (float) (1.0 - std::exp (-1.0 / (rate * 0.08)));
    reset();
}

void Limiter::reset()
{
    const auto n = (size_t) lookahead;
    const auto wide = n - 1 + (size_t) chunk;
    delayL.assign (n - 1, 0.0f);
    delayR.assign (n - 1, 0.0f);
    targetHistory.assign (n - 1, 1.0f);
    averageWindow.assign (n, 1.0f);
    for (auto* v : { &scratchL, &scratchR, &scratchTargets, &scratchMinimum })
        v->assign (wide, 0.0f);
    scratchGain.assign ((size_t) chunk, 0.0f);
    scratchSum.assign ((size_t) chunk, 0.0);
    windowPos = 0;
    gain = 1.0f;
    sum = (double) n;
}

float Limiter::process (juce::AudioBuffer<float>& buffer, int start, int count, float ceiling,
                        const float* levels) noexcept
{
    Run one { this, &buffer, start, ceiling, levels };
    processGroup (&one, 1, count);
    return one.reduction;
}

bool Limiter::ready() const noexcept
{
    const auto h = (size_t) lookahead - 1;
    return lookahead >= 2 && averageWindow.size() == (size_t) lookahead && delayL.size() == h && delayR.size() == h
           && targetHistory.size() == h && scratchL.size() == h + chunk && scratchR.size() == h + chunk
           && scratchTargets.size() == h + chunk && scratchMinimum.size() == h + chunk
           && scratchGain.size() == (size_t) chunk && scratchSum.size() == (size_t) chunk;
}

namespace
{
// The gain target of each of n samples: c / peak above the ceiling c, else 1, the peak
// being max(|a|, |b|) (|a| without b), or a itself for given levels. Four at a time
// with the same IEEE operations as the scalar rule, so the same values.
void targetsOf (const float* a, const float* b, int n, float c, float* t, bool absolute) noexcept
{
    const __m128 ceiling = _mm_set1_ps (c), one = _mm_set1_ps (1.0f);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 peak = _mm_loadu_ps (a + i);
        if (absolute)
            peak = _mm_and_ps (peak, magnitude);
        if (b != nullptr)
            peak = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (b + i), magnitude), peak);   // std::max (|a|, |b|)
        const __m128 above = _mm_cmpgt_ps (peak, ceiling);
        const __m128 target = _mm_or_ps (_mm_and_ps (above, _mm_div_ps (ceiling, peak)), _mm_andnot_ps (above, one));
        _mm_storeu_ps (t + i, target);
    }
    for (; i < n; ++i)
    {
        const float peak = b != nullptr ? std::max (std::abs (a[i]), std::abs (b[i])) : (absolute ? std::abs (a[i]) : a[i]);
        t[i] = peak > c ? c / peak : 1.0f;
    }
}
} // namespace

void Limiter::processGroup (Run* runs, int count, int numSamples) noexcept
{
    // The runs that limit the whole of numSamples go side by side; one whose buffer is
    // shorter goes alone.
    Run* together[maxGroup];
    int numTogether = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& run = runs[k];
        run.reduction = 0.0f;
        auto* buffer = run.buffer;
        if (numSamples <= 0 || ! run.limiter->ready() || buffer->getNumChannels() < 1 || run.start < 0)
            continue;

        const int fits = std::min (numSamples, buffer->getNumSamples() - run.start);
        if (fits <= 0)
            continue;
        if (fits < numSamples)
        {
            Run* alone[1] = { &run };
            run.reduction = limitSideBySide (alone, 1, fits);
            continue;
        }

        together[numTogether++] = &run;
        if (numTogether == maxGroup || k == count - 1)
        {
            limitSideBySide (together, numTogether, numSamples);
            numTogether = 0;
        }
    }
    if (numTogether > 0)
        limitSideBySide (together, numTogether, numSamples);
}

// Release towards each window minimum and the average of the last n gains, for G
// limiters in the same steps: each one's arithmetic is that of its loop alone, the others
// only give the processor independent work while one waits on its last result.
template <int G>
void Limiter::releaseSideBySide (Limiter* const* limiters, int m, double* lowest) noexcept
{
    float current[G], release[G];
    double total[G], low[G];
    int pos[G], n[G];
    float* averages[G];
    const float* g[G];
    double* sums[G];
    for (int k = 0; k < G; ++k)
    {
        auto& l = *limiters[k];
        current[k] = l.gain;
        release[k] = l.release;
        total[k] = l.sum;
        low[k] = std::numeric_limits<double>::max();
        pos[k] = l.windowPos;
        n[k] = l.lookahead;
        averages[k] = l.averageWindow.data();
        g[k] = l.scratchGain.data();
        sums[k] = l.scratchSum.data();
    }

    for (int i = 0; i < m; ++i)
    {
        for (int k = 0; k < G; ++k)
        {
            const float target = g[k][i];
            if (target >= current[k])
                current[k] += (target - current[k]) * release[k];
            else
                current[k] = target;

            total[k] += (double) current[k] - (double) averages[k][pos[k]];
            averages[k][pos[k]] = current[k];
            if (++pos[k] == n[k])
                pos[k] = 0;
            sums[k][i] = total[k];
            low[k] = std::min (low[k], total[k]);
        }
    }

    for (int k = 0; k < G; ++k)
    {
        auto& l = *limiters[k];
        l.gain = current[k];
        l.sum = total[k];
        l.windowPos = pos[k];
        lowest[k] = low[k];
    }
}

float Limiter::limitSideBySide (Run* const* runs, int count, int numSamples) noexcept
{
    Limiter* limiters[maxGroup];
    float smallest[maxGroup];
    double lowest[maxGroup];
    for (int k = 0; k < count; ++k)
    {
        limiters[k] = runs[k]->limiter;
        smallest[k] = 1.0f;
    }

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int m = std::min (chunk, numSamples - done);
        for (int k = 0; k < count; ++k)
            limiters[k]->findTargets (*runs[k], done, m);

        switch (count)
        {
            case 1: releaseSideBySide<1> (limiters, m, lowest); break;
            case 2: releaseSideBySide<2> (limiters, m, lowest); break;
            case 3: releaseSideBySide<3> (limiters, m, lowest); break;
            default: releaseSideBySide<4> (limiters, m, lowest); break;
        }

        for (int k = 0; k < count; ++k)
        {
            limiters[k]->applyGains (*runs[k], done, m);
            smallest[k] = std::min (smallest[k], (float) (lowest[k] / (double) limiters[k]->lookahead));
        }
    }

    for (int k = 0; k < count; ++k)
    {
        runs[k]->buffer->setNotClear();
        const float s = smallest[k];
        runs[k]->reduction = s >= 1.0f ? 0.0f : (s <= 0.0f ? 100.0f : std::min (100.0f, -20.0f * std::log10 (s)));
    }
    return count == 1 ? runs[0]->reduction : 0.0f;
}

// The delay's history then the chunk in the scratch, the gain targets of the last n - 1
// samples then of the chunk's, and their minimum over each window of n into the gains.
void Limiter::findTargets (const Run& run, int done, int m) noexcept
{
    const int n = lookahead;
    const auto h = (size_t) n - 1;
    const auto wide = (int) h + m;
    const float c = run.ceiling;
    const float* levels = run.levels;
    float* l = run.buffer->getWritePointer (0, run.start) + done;
    float* r = run.buffer->getNumChannels() > 1 ? run.buffer->getWritePointer (1, run.start) + done : nullptr;
    float* xl = scratchL.data();
    float* xr = scratchR.data();
    float* targets = scratchTargets.data();
    float* spare = scratchMinimum.data();
    float* g = scratchGain.data();

    std::copy (delayL.begin(), delayL.end(), xl);
    std::copy (l, l + m, xl + h);
    if (r != nullptr)
    {
        std::copy (delayR.begin(), delayR.end(), xr);
        std::copy (r, r + m, xr + h);
    }

    std::copy (targetHistory.begin(), targetHistory.end(), targets);
    float* t = targets + h;
    if (levels != nullptr)
        targetsOf (levels + done, nullptr, m, c, t, false);
    else
        targetsOf (l, r, m, c, t, true);
    std::copy (targets + m, targets + wide, targetHistory.begin());

    // Minimum of each window of n targets: windows of doubling width w (entry j the
    // minimum of [j, j + w)), then two overlapping ones of the largest width cover n.
    float* from = targets;
    float* to = spare;
    int width = 1;
    for (; width * 2 <= n; width *= 2)
    {
        for (int j = 0; j < wide - width; ++j)
            to[j] = std::min (from[j], from[j + width]);
        std::swap (from, to);
    }
    const int shift = n - width;
    for (int i = 0; i < m; ++i)
        g[i] = std::min (from[i], from[i + shift]);
}

// The gain is the average of the last n; the delayed samples times the gain, held under
// the ceiling, go back to the buffer, and the delay keeps the chunk's last n - 1.
void Limiter::applyGains (const Run& run, int done, int m) noexcept
{
    const auto h = (size_t) lookahead - 1;
    const auto wide = (int) h + m;
    const float c = run.ceiling;
    const double nd = (double) lookahead;
    float* l = run.buffer->getWritePointer (0, run.start) + done;
    float* r = run.buffer->getNumChannels() > 1 ? run.buffer->getWritePointer (1, run.start) + done : nullptr;
    const float* xl = scratchL.data();
    const float* xr = scratchR.data();
    float* g = scratchGain.data();
    const double* sums = scratchSum.data();

    for (int i = 0; i < m; ++i)
        g[i] = (float) (sums[i] / nd);

    for (int i = 0; i < m; ++i)
        l[i] = std::clamp (xl[i] * g[i], -c, c);
    std::copy (xl + m, xl + wide, delayL.begin());
    if (r != nullptr)
    {
        for (int i = 0; i < m; ++i)
            r[i] = std::clamp (xr[i] * g[i], -c, c);
        std::copy (xr + m, xr + wide, delayR.begin());
    }
}

} // namespace vesk
