#include "dsp/Limiter.h"

#include <algorithm>
#include <cmath>

namespace vesk
{


Limiter::Limiter()
{
    const auto n = (size_t) lookaheadFor (maxReservedRate);
    delayL.reserve (n - 1);
    delayR.reserve (n - 1);
    targetWindow.reserve (n);
    averageWindow.reserve (n);
    minimumAt.reserve (n + 1);
    minimumValue.reserve (n + 1);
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

    // The window of n ones is one queue entry: the latest of them, sample -1.
    minimumAt.assign (n + 1, 0);
    minimumValue.assign (n + 1, 1.0f);
    minimumAt[0] = -1;
    minimumHead = 0;
    minimumCount = 1;
    sampleCount = 0;
}

float Limiter::process (juce::AudioBuffer<float>& buffer, int start, int count, float ceiling,
                        const float* levels) noexcept
{
    const int n = lookahead;
    if (count <= 0 || n < 2 || targetWindow.size() != (size_t) n || averageWindow.size() != (size_t) n
        || delayL.size() != (size_t) (n - 1) || delayR.size() != (size_t) (n - 1)
        || minimumAt.size() != (size_t) (n + 1) || minimumValue.size() != (size_t) (n + 1)
        || buffer.getNumChannels() < 1)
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
    juce::int64* queueAt = minimumAt.data();
    float* queueValue = minimumValue.data();
    const int capacity = n + 1;
    float smallest = 1.0f;

    for (int i = 0; i < count; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : 0.0f;

        const float peak = levels != nullptr ? levels[i] : std::max (std::abs (inL), std::abs (inR));
        const float target = peak > c ? c / peak : 1.0f;
        targets[windowPos] = target;

        // Window minimum: drop the entries the new target undercuts, append it, and let
        // the front go once it has left the window of the last n samples.
        const juce::int64 now = sampleCount++;
        while (minimumCount > 0)
        {
            int back = minimumHead + minimumCount - 1;
            if (back >= capacity)
                back -= capacity;
            if (queueValue[back] < target)
                break;
            --minimumCount;
        }
        int slot = minimumHead + minimumCount;
        if (slot >= capacity)
            slot -= capacity;
        queueAt[slot] = now;
        queueValue[slot] = target;
        ++minimumCount;
        if (queueAt[minimumHead] <= now - n)
        {
            if (++minimumHead == capacity)
                minimumHead = 0;
            --minimumCount;
        }

        const float m = queueValue[minimumHead];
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
