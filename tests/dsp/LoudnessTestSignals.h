#pragma once

// Stereo test signals for the loudness meter tests, and a helper that feeds them.

#include "dsp/LoudnessMeter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::test
{

struct Stereo
{
    std::vector<float> left, right;

    size_t size() const { return left.size(); }

    Stereo& append (const Stereo& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
        return *this;
    }

    Stereo& scale (float gain)
    {
        for (auto* channel : { &left, &right })
            for (auto& s : *channel)
                s *= gain;
        return *this;
    }
};

inline size_t framesFor (double rate, double seconds)
{
    return (size_t) std::llround (rate * seconds);
}

/** A sine of the given peak amplitude on each side (0 leaves a side silent). */
inline Stereo sine (double rate, double frequency, double seconds, double left, double right,
                    double phase = 0.0)
{
    Stereo s;
    const auto n = framesFor (rate, seconds);
    s.left.resize (n);
    s.right.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double v = std::sin (phase + 2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate);
        s.left[i] = (float) (left * v);
        s.right[i] = (float) (right * v);
    }
    return s;
}

inline Stereo silence (double rate, double seconds)
{
    return sine (rate, 0.0, seconds, 0.0, 0.0);
}

/** Uniform white noise in -amplitude..amplitude, independent on the two sides. */
inline Stereo noise (double rate, double seconds, double amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    Stereo s;
    const auto n = framesFor (rate, seconds);
    s.left.resize (n);
    s.right.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = (float) (amplitude * (2.0 * random.nextDouble() - 1.0));
        s.right[i] = (float) (amplitude * (2.0 * random.nextDouble() - 1.0));
    }
    return s;
}

/** Feeds the signal (or its first `frames` frames) in blocks of blockSize frames. */
inline void feed (Loudness::Meter& meter, const Stereo& s, int blockSize, size_t from = 0,
                  size_t to = (size_t) -1)
{
    to = std::min (to, s.size());
    for (size_t i = from; i < to; i += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, to - i);
        meter.process (s.left.data() + i, s.right.data() + i, n);
    }
}

} // namespace vesk::test
