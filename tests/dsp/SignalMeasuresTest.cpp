/*
 * Checks the zero-crossing rate and the onset search on buffers whose answer is known beforehand:
 * sines, a hand-written sequence of eight samples, noise bursts between silences and levels just
 * under the threshold. A sample position divided by the rate gives the expected time. Empty ranges
 * and empty buffers are covered too, giving 0 for the rate and -1 for the onset.
 */
#include "dsp/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> sine (double hz, int samples, double phase = 0.0)
{
    juce::AudioBuffer<float> b (1, samples);
    for (int i = 0; i < samples; ++i)
        b.setSample (0, i, (float) (0.5 * std::sin (phase + 2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return b;
}
} // namespace

TEST (ZeroCrossingRate, ReadsTheFrequencyOfASine)
{
    const struct { double hz; double phase; int from, to; } cases[] = {
        { 220.0, 0.0, 10000, 80000 }, { 440.0, 1.0, 0, 48000 }, { 1000.0, -0.3, 123, 4923 }, { 55.5, 2.0, 0, 96000 },
    };
    for (auto& c : cases)
    {
        const auto b = sine (c.hz, 96000, c.phase);
        // One crossing more or less at the ends of the range shifts the result by this much, for
        // example 48000 / 4800 = 10 Hz for the 1000 Hz case.
        const double perCrossing = rate / (c.to - c.from);
        EXPECT_NEAR (zeroCrossingRate (b, c.from, c.to, rate), c.hz, perCrossing + 1.0e-9) << c.hz << " Hz";
    }
}

TEST (ZeroCrossingRate, CountsOnlyUpwardCrossingsInsideTheRange)
{
    juce::AudioBuffer<float> b (2, 8);
    // The exact 0 at index 3 is not yet a crossing; the step from 0 to 1 at index 4 is.
    const float left[] = { -1.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
    {
        b.setSample (0, i, left[i]);
        b.setSample (1, i, -left[i]);   // channel 1 is never read
    }
    // Upward crossings at 1, 4 and 7: an index counts only strictly inside (from, to).
    EXPECT_DOUBLE_EQ (zeroCrossingRate (b, 0, 8, 8.0), 3.0);
    EXPECT_DOUBLE_EQ (zeroCrossingRate (b, 1, 8, 8.0), 2.0 * 8.0 / 7.0);
    EXPECT_DOUBLE_EQ (zeroCrossingRate (b, 0, 7, 8.0), 2.0 * 8.0 / 7.0);
    EXPECT_DOUBLE_EQ (zeroCrossingRate (b, 3, 4, 8.0), 0.0);
    EXPECT_DOUBLE_EQ (zeroCrossingRate (b, 5, 5, 8.0), 0.0);
    EXPECT_DOUBLE_EQ (zeroCrossingRate (juce::AudioBuffer<float>(), 0, 10, 8.0), 0.0);
}

TEST (FindOnsetSeconds, FindsWhereSoundBeginsAfterTheStart)
{
    // Six seconds with noise from 1.0 to 1.5 s and from 3.5 to 4.1 s, so a search from 4.2 s meets
    // only silence.
    juce::AudioBuffer<float> b (1, 288000);
    b.clear();
    juce::Random r (1234);
    for (int i = 48000; i < 72000; ++i)
        b.setSample (0, i, (r.nextFloat() - 0.5f) * 0.8f);
    for (int i = 168000; i < 196800; ++i)
        b.setSample (0, i, (r.nextFloat() - 0.5f) * 0.8f);

    // The first window above an RMS of 0.05 ends a little after the noise begins.
    EXPECT_NEAR (findOnsetSeconds (b, 0.0), 1.0, 0.006);
    EXPECT_NEAR (findOnsetSeconds (b, 0.5), 1.0, 0.006);
    EXPECT_NEAR (findOnsetSeconds (b, 3.2), 3.5, 0.006);
    // A start inside the sound returns the start itself (on the 48-sample grid from it).
    EXPECT_DOUBLE_EQ (findOnsetSeconds (b, 1.2), 1.2);
    EXPECT_DOUBLE_EQ (findOnsetSeconds (b, 4.2), -1.0);
}

TEST (FindOnsetSeconds, NothingAboveTheThresholdGivesMinusOne)
{
    // Alternating signs give every window an RMS of 0.049, just under the threshold.
    juce::AudioBuffer<float> quiet (1, 48000);
    for (int i = 0; i < 48000; ++i)
        quiet.setSample (0, i, i % 2 == 0 ? 0.049f : -0.049f);
    EXPECT_DOUBLE_EQ (findOnsetSeconds (quiet, 0.0), -1.0);

    juce::AudioBuffer<float> cleared (1, 48000);
    cleared.clear();
    EXPECT_DOUBLE_EQ (findOnsetSeconds (cleared, 0.0), -1.0);
    EXPECT_DOUBLE_EQ (findOnsetSeconds (juce::AudioBuffer<float>(), 0.0), -1.0);

    // Samples past the last whole window (off + 240 < length) are never read.
    juce::AudioBuffer<float> tail (1, 1000);
    tail.clear();
    for (int i = 960; i < 1000; ++i)
        tail.setSample (0, i, 1.0f);
    EXPECT_DOUBLE_EQ (findOnsetSeconds (tail, 0.0), -1.0);
    // The last window covers samples 720 to 959, so a single 1.0 at 959 lifts its RMS to sqrt (1 /
    // 240), about 0.065, and the window's start is returned.
    tail.setSample (0, 959, 1.0f);
    EXPECT_DOUBLE_EQ (findOnsetSeconds (tail, 0.0), 720.0 / rate);
}
