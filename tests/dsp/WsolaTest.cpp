/*
 * Time stretching is checked here through its audible promises: length follows the ratio, while
 * pitch, level and the alignment of the channels stay put. Synthetic tones, clicks and seeded
 * noise go through wsolaStretch, and the results are measured or compared with the source. The
 * last test runs the same regions through one long-lived Wsola object and through wsolaStretch,
 * which must agree bit for bit.
 */
#include "dsp/Wsola.h"

#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

// Reads the sample before i, so i must be at least 1.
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
    // Skipping 9600 samples at each end leaves 76800, which is exactly 704 cycles of 440 Hz, so no
    // partial cycle skews the reference level.
    const auto sourceRms = test::rms (source.getReadPointer (0, 9600), 76800);

    for (double ratio : { 0.5, 0.8, 1.5, 2.0 })
    {
        const auto out = wsolaStretch (source, 0, 96000, ratio, rate);
        ASSERT_EQ (out.getNumSamples(), (int) std::llround (96000 * ratio)) << "ratio " << ratio;

        // Away from the edges, where the source runs out under the last frames.
        const int edge = 4800, n = out.getNumSamples() - 2 * edge;
        // Plain resampling would fail here: at ratio 2.0 it would turn 440 Hz into 220 Hz.
        EXPECT_NEAR (test::peakFrequency (out.getReadPointer (0, edge), n, rate), 440.0, 0.5) << "ratio " << ratio;
        // The tolerance of 0.2 dB is a level change of about 2.3 percent.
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
        // One click per 4800 samples gives 20 in the source, at 2000, 6800, 11600 and so on, at
        // the same index on both sides.
        const float click = i % 4800 == 2000 ? 0.6f : 0.0f;
        source.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t) + click);
        source.setSample (1, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 317.0 * t) + click);
    }

    for (double ratio : { 0.8, 1.5 })
    {
        const auto out = wsolaStretch (source, 0, 96000, ratio, rate);
        // The tones' own steps are below 0.02: a clear click on one side is one on the other.
        const auto left = clickPositions (out, 0), right = clickPositions (out, 1);
        // Guards the loops below, which would pass without checking anything if no clicks were
        // found.
        EXPECT_GE (left.size(), 15u) << "ratio " << ratio;
        // The other side only has to reach 0.1, half the detection threshold, so a click near the
        // limit that blends with a different tone is not taken for a missing one.
        for (int i : left)
            EXPECT_GT (jump (out, 1, i), 0.1f) << "ratio " << ratio << ", left click at " << i;
        for (int i : right)
            EXPECT_GT (jump (out, 0, i), 0.1f) << "ratio " << ratio << ", right click at " << i;
    }
}

TEST (Wsola, RatioOneGivesTheRegionBackAndEmptyGivesOneSilentSample)
{
    // The fixed seed makes each run use the same noise. Noise does not repeat like a tone, so a
    // frame taken from a slightly wrong position cannot match by chance.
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
    // Leaves room for float rounding but not for a displaced sample.
    EXPECT_LT (worst, 1e-6f);

    // A length of 0 at ratio 1.5 would round to no samples at all, yet the result must hold one
    // zero sample on each of the source's channels.
    const auto empty = wsolaStretch (noise, 100, 0, 1.5, rate);
    ASSERT_EQ (empty.getNumSamples(), 1);
    EXPECT_EQ (empty.getNumChannels(), 2);
    EXPECT_EQ (empty.getSample (0, 0), 0.0f);
    EXPECT_EQ (empty.getSample (1, 0), 0.0f);
}

// A stretcher kept across calls, its buffers and the output holding an earlier, larger and
// louder stretch at another frame size, gives exactly what a fresh one gives.
TEST (Wsola, ReusedStretcherMatchesAFreshOneBitForBit)
{
    juce::Random random (11);
    juce::AudioBuffer<float> loud (2, 120000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            loud.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    // Tones in syllables with gaps, different on the two sides.
    juce::AudioBuffer<float> voice (2, 60000);
    for (int i = 0; i < voice.getNumSamples(); ++i)
    {
        // Blocks of 4000 samples run on, on, off, so samples 8000 to 11999 are the first gap.
        const float gate = (i / 4000) % 3 == 2 ? 0.0f : 1.0f;
        voice.setSample (0, i, gate * 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * i / rate));
        voice.setSample (1, i, gate * 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 260.0 * i / rate));
    }
    const auto mono = tone (48000, 330.0, 0.5f);
    juce::AudioBuffer<float> silent (2, 20000);
    silent.clear();

    struct Case
    {
        const char* name;
        // Held by reference, so the buffers above must outlive the table.
        const juce::AudioBuffer<float>& source;
        int start, length;
        double ratio, sampleRate;
    };
    // The regions reach outside the 60000 samples of voice on purpose: -5000 starts 5000 samples
    // early, 50000 + 30000 ends 20000 late, and 70000 has no overlap at all. The mono case also
    // makes the output shrink from the two channels of the loud run.
    const Case cases[] = {
        { "whole region, longer", voice, 0, 60000, 1.5, rate },
        { "whole region, shorter", voice, 0, 60000, 0.8, rate },
        { "region starting before the source", voice, -5000, 20000, 0.8, rate },
        { "region running past the source's end", voice, 50000, 30000, 1.25, rate },
        { "region past the source altogether", voice, 70000, 5000, 1.25, rate },
        { "shorter than a frame", voice, 1000, 300, 2.0, rate },
        { "another rate, smaller frames", voice, 0, 40000, 0.7, 22050.0 },
        { "mono", mono, 0, 48000, 0.5, rate },
        { "cleared source", silent, 0, 20000, 1.3, rate },
        { "empty region", voice, 10, 0, 1.5, rate },
    };

    Wsola kept;
    juce::AudioBuffer<float> out;
    for (const auto& c : cases)
    {
        // Repeated before every case so that each one meets the same loud leftovers, not those of
        // the previous case. Its 96 kHz rate differs from the rate of every case.
        kept.stretch (loud, 0, loud.getNumSamples(), 0.6, 96000.0, out);
        kept.stretch (c.source, c.start, c.length, c.ratio, c.sampleRate, out);
        const auto fresh = wsolaStretch (c.source, c.start, c.length, c.ratio, c.sampleRate);

        ASSERT_EQ (out.getNumChannels(), fresh.getNumChannels()) << c.name;
        ASSERT_EQ (out.getNumSamples(), fresh.getNumSamples()) << c.name;
        // The shapes were asserted equal first, so memcmp reads within both buffers. Comparing
        // bytes is stricter than comparing floats: 0.0f and -0.0f would differ.
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (out.getReadPointer (ch), fresh.getReadPointer (ch), sizeof (float) * (size_t) out.getNumSamples()), 0)
                << c.name << ", channel " << ch;
    }
}
