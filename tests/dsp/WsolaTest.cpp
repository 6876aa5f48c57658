#include "dsp/Wsola.h"

#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> tone (int samples, double frequency, float level)
{
    juce::AudioBuffer<float> b (1, samples);
    for (int i = 0; i < samples; ++i)
        b.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return b;
}

float jump (const juce::AudioBuffer<float>& b, int ch, int i)
{
    return std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1));
}

// Positions where the first difference jumps: the clicks of a click train over tones.
std::vector<int> clickPositions (const juce::AudioBuffer<float>& b, int ch)
{
    std::vector<int> positions;
    for (int i = 1; i < b.getNumSamples(); ++i)
        if (jump (b, ch, i) > 0.2f)
            positions.push_back (i);
    return positions;
}
} // namespace

TEST (Wsola, KeepsPitchAndLevelAtEveryRatio)
{
    const auto source = tone (96000, 440.0, 0.5f);
    const auto sourceRms = test::rms (source.getReadPointer (0, 9600), 76800);

    for (double ratio : { 0.5, 0.8, 1.5, 2.0 })
    {
        const auto out = wsolaStretch (source, 0, 96000, ratio, rate);
        ASSERT_EQ (out.getNumSamples(), (int) std::llround (96000 * ratio)) << "ratio " << ratio;

        // Away from the edges, where the source runs out under the last frames.
        const int edge = 4800, n = out.getNumSamples() - 2 * edge;
        EXPECT_NEAR (test::peakFrequency (out.getReadPointer (0, edge), n, rate), 440.0, 0.5) << "ratio " << ratio;
        const auto levelDb = 20.0 * std::log10 (test::rms (out.getReadPointer (0, edge), n) / sourceRms);
        EXPECT_NEAR (levelDb, 0.0, 0.2) << "ratio " << ratio;
    }

    EXPECT_EQ (wsolaStretch (tone (48000, 440.0, 0.5f), 0, 48000, 1.5, rate).getNumSamples(), 72000);
}

TEST (Wsola, ChannelsTakeTheSamePositions)
{
    // Different tones on the two sides, the same clicks every 0.1 s: a search of each side
    // on its own would move the sides' clicks apart.
    juce::AudioBuffer<float> source (2, 96000);
    for (int i = 0; i < 96000; ++i)
    {
        const auto t = i / rate;
        const float click = i % 4800 == 2000 ? 0.6f : 0.0f;
        source.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t) + click);
        source.setSample (1, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 317.0 * t) + click);
    }

    for (double ratio : { 0.8, 1.5 })
    {
        const auto out = wsolaStretch (source, 0, 96000, ratio, rate);
        // The tones' own steps are below 0.02: a clear click on one side is one on the other.
        const auto left = clickPositions (out, 0), right = clickPositions (out, 1);
        EXPECT_GE (left.size(), 15u) << "ratio " << ratio;
        for (int i : left)
            EXPECT_GT (jump (out, 1, i), 0.1f) << "ratio " << ratio << ", left click at " << i;
        for (int i : right)
            EXPECT_GT (jump (out, 0, i), 0.1f) << "ratio " << ratio << ", right click at " << i;
    }
}

TEST (Wsola, RatioOneGivesTheRegionBackAndEmptyGivesOneSilentSample)
{
    juce::Random random (7);
    juce::AudioBuffer<float> noise (2, 60000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 60000; ++i)
            noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    const int start = 3000, length = 50000;
    const auto out = wsolaStretch (noise, start, length, 1.0, rate);
    ASSERT_EQ (out.getNumSamples(), length);
    ASSERT_EQ (out.getNumChannels(), 2);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            worst = std::max (worst, std::abs (out.getSample (ch, i) - noise.getSample (ch, start + i)));
    EXPECT_LT (worst, 1e-6f);

    const auto empty = wsolaStretch (noise, 100, 0, 1.5, rate);
    ASSERT_EQ (empty.getNumSamples(), 1);
    EXPECT_EQ (empty.getNumChannels(), 2);
    EXPECT_EQ (empty.getSample (0, 0), 0.0f);
    EXPECT_EQ (empty.getSample (1, 0), 0.0f);
}
