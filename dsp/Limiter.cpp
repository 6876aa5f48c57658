#include "dsp/Limiter.h"

#include <algorithm>
#include <cmath>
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
    const int n = lookahead;
    const auto h = (size_t) n - 1;   // history: the look-ahead's delay
    if (count <= 0 || n < 2 || averageWindow.size() != (size_t) n || delayL.size() != h || delayR.size() != h
        || targetHistory.size() != h || scratchL.size() != h + chunk || scratchR.size() != h + chunk
        || scratchTargets.size() != h + chunk || scratchMinimum.size() != h + chunk
        || scratchGain.size() != (size_t) chunk || scratchSum.size() != (size_t) chunk
        || buffer.getNumChannels() < 1)
        return 0.0f;

    count = std::min (count, buffer.getNumSamples() - start);
    if (start < 0 || count <= 0)
        return 0.0f;

    float* left = buffer.getWritePointer (0, start);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr;

    const float c = ceiling;
    const double nd = (double) n;
    float* averages = averageWindow.data();
    float* xl = scratchL.data();
    float* xr = scratchR.data();
    float* targets = scratchTargets.data();
    float* spare = scratchMinimum.data();
    float* g = scratchGain.data();
    double* sums = scratchSum.data();
    float smallest = 1.0f;

    for (int done = 0; done < count; done += chunk)
    {
        const int m = std::min (chunk, count - done);
        const auto wide = (int) h + m;
        float* l = left + done;
        float* r = right != nullptr ? right + done : nullptr;

        // The delay's history then the chunk, for the left and right outputs.
        std::copy (delayL.begin(), delayL.end(), xl);
        std::copy (l, l + m, xl + h);
        if (r != nullptr)
        {
            std::copy (delayR.begin(), delayR.end(), xr);
            std::copy (r, r + m, xr + h);
        }

        // The targets of the last n - 1 samples then of the chunk's.
        std::copy (targetHistory.begin(), targetHistory.end(), targets);
        float* t = targets + h;
        if (levels != nullptr)
            for (int i = 0; i < m; ++i)
                t[i] = levels[done + i] > c ? c / levels[done + i] : 1.0f;
        else if (r != nullptr)
            for (int i = 0; i < m; ++i)
            {
                const float peak = std::max (std::abs (l[i]), std::abs (r[i]));
                t[i] = peak > c ? c / peak : 1.0f;
            }
        else
            for (int i = 0; i < m; ++i)
            {
                const float peak = std::abs (l[i]);
                t[i] = peak > c ? c / peak : 1.0f;
            }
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

        // Release towards the window's minimum, and the average of the last n gains.
        float current = gain;
        double total = sum, lowest = std::numeric_limits<double>::max();
        int pos = windowPos;
        for (int i = 0; i < m; ++i)
        {
            const float target = g[i];
            if (target >= current)
                current += (target - current) * release;
            else
                current = target;

            total += (double) current - (double) averages[pos];
            averages[pos] = current;
            if (++pos == n)
                pos = 0;
            sums[i] = total;
            lowest = std::min (lowest, total);
        }
        gain = current;
        sum = total;
        windowPos = pos;

        // The gain is the average; the smallest of a chunk comes from its smallest sum.
        for (int i = 0; i < m; ++i)
            g[i] = (float) (sums[i] / nd);
        smallest = std::min (smallest, (float) (lowest / nd));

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

    buffer.setNotClear();

    if (smallest >= 1.0f)
        return 0.0f;
    if (smallest <= 0.0f)
        return 100.0f;
    return std::min (100.0f, -20.0f * std::log10 (smallest));
}

} // namespace vesk
