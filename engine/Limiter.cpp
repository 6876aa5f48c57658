#include "engine/Limiter.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Minimum of the whole window: a plain scan, four lanes at a time.
inline float windowMinimum (const float* w, int n) noexcept
{
    float m0 = w[0], m1 = w[0], m2 = w[0], m3 = w[0];
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        m0 = std::min (m0, w[i]);
        m1 = std::min (m1, w[i + 1]);
        m2 = std::min (m2, w[i + 2]);
        m3 = std::min (m3, w[i + 3]);
    }
    for (; i < n; ++i)
        m0 = std::min (m0, w[i]);

    return std::min (std::min (m0, m1), std::min (m2, m3));
}
} // namespace

Limiter::Limiter()
{
    const auto n = (size_t) lookaheadFor (maxReservedRate);
    delayL.reserve (n - 1);
    delayR.reserve (n - 1);
    targetWindow.reserve (n);
    averageWindow.reserve (n);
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
    delayL.assign (n - 1, 0.0f);
    delayR.assign (n - 1, 0.0f);
    targetWindow.assign (n, 1.0f);
    averageWindow.assign (n, 1.0f);
    delayPos = 0;
    windowPos = 0;
    gain = 1.0f;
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
