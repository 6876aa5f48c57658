#include "dsp/DbLaw.h"
#include "dsp/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
// Feeds the buffer through the limiter in blocks of varying size; returns the largest
// reduction any block reported.
float limit (Limiter& limiter, juce::AudioBuffer<float>& buffer, float ceiling)
{
    const int sizes[] = { 512, 100, 333, 64, 1 };
    float largest = 0.0f;
    int pos = 0;
    for (int i = 0; pos < buffer.getNumSamples(); ++i)
    {
        const int n = std::min (sizes[i % 5], buffer.getNumSamples() - pos);
        largest = std::max (largest, limiter.process (buffer, pos, n, ceiling));
        pos += n;
    }
    return largest;
}
} // namespace

TEST (Limiter, LookaheadAndLatencyByRate)
{
    struct Case
    {
        double rate;
        int lookahead;
    };
    // 3 ms rounded, at least 16; 5500 x 0.003 = 16.5 rounds up.
    const Case cases[] = { { 48000.0, 144 }, { 44100.0, 132 }, { 4000.0, 16 }, { 5500.0, 17 }, { 96000.0, 288 } };

    for (const auto& c : cases)
    {
        Limiter limiter;
        limiter.prepare (c.rate);
        EXPECT_EQ (limiter.lookahead, c.lookahead) << c.rate;

        // An impulse below the ceiling comes out unchanged, n - 1 samples later.
        juce::AudioBuffer<float> buffer (2, 2000);
        buffer.clear();
        buffer.setSample (0, 700, 0.25f);
        buffer.setSample (1, 700, -0.5f);
        EXPECT_EQ (limit (limiter, buffer, 0.9f), 0.0f) << c.rate;

        const int latency = c.lookahead - 1;
        for (int i = 0; i < 2000; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), i == 700 + latency ? 0.25f : 0.0f) << c.rate << " sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), i == 700 + latency ? -0.5f : 0.0f) << c.rate << " sample " << i;
        }
    }

    Limiter at48k;
    at48k.prepare (48000.0);
    EXPECT_NEAR (at48k.release, 0.00026038f, 1e-8f);
}

TEST (Limiter, FullScaleSineStaysUnderTheCeiling)
{
    Limiter limiter;
    limiter.prepare (48000.0);
    const float ceiling = dbToGain (-6.0f);

    juce::AudioBuffer<float> buffer (2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, -s);
    }

    const float reduction = limit (limiter, buffer, ceiling);

    EXPECT_LE (buffer.getMagnitude (0, 48000), 0.5012f);
    EXPECT_LE (buffer.getMagnitude (1, 48000), 0.5012f);
    EXPECT_GT (buffer.getMagnitude (0, 24000, 24000), 0.49f); // held at the ceiling, not below it
    EXPECT_NEAR (reduction, 6.0f, 0.1f);
}

TEST (Limiter, SignalBelowTheCeilingIsOnlyDelayed)
{
    Limiter limiter;
    limiter.prepare (48000.0);

    juce::Random random (5);
    juce::AudioBuffer<float> input (2, 10000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 10000; ++i)
            input.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.99f);

    juce::AudioBuffer<float> buffer (input);
    EXPECT_EQ (limit (limiter, buffer, 0.5f), 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), i < 143 ? 0.0f : input.getSample (ch, i - 143))
                << "channel " << ch << " sample " << i;
}

TEST (Limiter, IsolatedPeakIsCaughtByTheLookahead)
{
    Limiter limiter;
    limiter.prepare (48000.0);

    // A steady 0.3 with one sample of 2.0 at 1000, ceiling 1.0.
    juce::AudioBuffer<float> buffer (2, 24000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.3f, 24000);
    buffer.setSample (0, 1000, 2.0f);

    const float reduction = limiter.process (buffer, 0, 24000, 1.0f);

    // The peak leaves at 1000 + 143; the gain starts falling 143 samples earlier.
    EXPECT_EQ (buffer.getSample (0, 999), 0.3f);
    EXPECT_LT (buffer.getSample (0, 1000), 0.3f);
    EXPECT_LT (buffer.getSample (1, 1142), 0.3f);
    EXPECT_LE (buffer.getSample (0, 1143), 1.0f);
    EXPECT_GE (buffer.getSample (0, 1143), 0.99f);
    EXPECT_NEAR (reduction, 6.02f, 0.01f);

    // It releases again with an 80 ms time constant: 0.3 is back after about five of them.
    EXPECT_LT (buffer.getSample (1, 1200), buffer.getSample (1, 5000));
    EXPECT_LT (buffer.getSample (1, 5000), 0.3f);
    EXPECT_GT (buffer.getSample (1, 23999), 0.298f);
}

TEST (Limiter, UnpreparedLimiterLeavesTheBlockAlone)
{
    Limiter limiter;
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 3.0f, 64);

    EXPECT_EQ (limiter.process (buffer, 0, 64, 1.0f), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 3.0f);

    // Reset alone is enough to use it at the construction rate.
    limiter.reset();
    limiter.process (buffer, 0, 64, 1.0f);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f); // still inside the delay
}

// The limiter's passes must give the per-sample rule exactly, with the window's minimum
// found by a plain scan, sample for sample and in the reduction each block reports: also
// where the targets rise for longer than the window (a long decay above the ceiling) or
// repeat exactly (a held level), for stereo, mono and given levels, and at a rate whose
// look-ahead is longer than one of the limiter's passes.
TEST (Limiter, MatchesAPlainWindowScan)
{
    enum Input { stereo, mono, levels };
    struct Case
    {
        const char* name;
        double rate;
        Input input;
        std::vector<int> blocks;
    };
    const Case cases[] = { { "stereo 48 kHz", 48000.0, stereo, { 512, 100, 333, 64, 1 } },
                           { "stereo 48 kHz, long blocks", 48000.0, stereo, { 3000, 1500 } },
                           { "stereo 192 kHz", 192000.0, stereo, { 512, 100, 2000, 64, 1 } },
                           { "mono 48 kHz", 48000.0, mono, { 512, 100, 333, 64, 1 } },
                           { "levels 48 kHz", 48000.0, levels, { 700, 100, 333, 64, 1 } } };

    const float c = 0.5f;
    const int length = 12000;
    juce::Random random (3);
    std::vector<float> signal ((size_t) length), given ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        float v;
        if (i < 3000)
            v = 2.0f * std::exp (-i / 600.0f);                  // decaying from far above the ceiling
        else if (i < 6000)
            v = 0.9f;                                           // held level
        else
            v = (random.nextFloat() * 2.0f - 1.0f) * (i % 2000 < 500 ? 1.5f : 0.4f);
        signal[(size_t) i] = v;
        given[(size_t) i] = std::abs (v) * (i % 7 == 0 ? 1.6f : 1.1f);   // above the samples, as a true peak
    }

    for (const auto& k : cases)
    {
        const int channels = k.input == mono ? 1 : 2;
        juce::AudioBuffer<float> input (channels, length);
        for (int i = 0; i < length; ++i)
        {
            input.setSample (0, i, signal[(size_t) i]);
            if (channels > 1)
                input.setSample (1, i, -0.7f * signal[(size_t) i]);
        }

        // Reference: the per-sample rule with the window's minimum found by a scan.
        const int n = Limiter::lookaheadFor (k.rate);
        const float release = (float) (1.0 - std::exp (-1.0 / (k.rate * 0.08)));
        std::vector<float> targets ((size_t) n, 1.0f), averages ((size_t) n, 1.0f);
        std::vector<float> delayL ((size_t) n - 1, 0.0f), delayR ((size_t) n - 1, 0.0f);
        std::vector<float> smallest ((size_t) length);
        float gain = 1.0f;
        double sum = n;
        juce::AudioBuffer<float> expected (channels, length);
        for (int i = 0, w = 0, d = 0; i < length; ++i)
        {
            const float l = input.getSample (0, i), r = channels > 1 ? input.getSample (1, i) : 0.0f;
            const float p = k.input == levels ? given[(size_t) i] : std::max (std::abs (l), std::abs (r));
            targets[(size_t) w] = p > c ? c / p : 1.0f;
            const float m = *std::min_element (targets.begin(), targets.end());
            gain = m >= gain ? gain + (m - gain) * release : m;
            sum += (double) gain - (double) averages[(size_t) w];
            averages[(size_t) w] = gain;
            w = (w + 1) % n;
            const float a = (float) (sum / n);
            smallest[(size_t) i] = a;
            expected.setSample (0, i, std::clamp (delayL[(size_t) d] * a, -c, c));
            if (channels > 1)
                expected.setSample (1, i, std::clamp (delayR[(size_t) d] * a, -c, c));
            delayL[(size_t) d] = l;
            delayR[(size_t) d] = r;
            d = (d + 1) % (n - 1);
        }

        Limiter limiter;
        limiter.prepare (k.rate);
        auto output = input;
        for (int pos = 0, b = 0; pos < length; ++b)
        {
            const int count = std::min (k.blocks[(size_t) b % k.blocks.size()], length - pos);
            const float reduction = limiter.process (output, pos, count, c,
                                                     k.input == levels ? given.data() + pos : nullptr);
            const float lowest = *std::min_element (smallest.begin() + pos, smallest.begin() + pos + count);
            const float expectedReduction = lowest >= 1.0f ? 0.0f : std::min (100.0f, -20.0f * std::log10 (lowest));
            ASSERT_EQ (reduction, expectedReduction) << k.name << ", block at " << pos;
            pos += count;
        }

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i))
                    << k.name << ", channel " << ch << " sample " << i;
    }
}

// Limiters run side by side give each one exactly what it gets alone: samples, state from
// block to block and reduction; with different ceilings and rates, a mono buffer, given
// levels, and one buffer too short for the block (it runs alone).
TEST (Limiter, GroupGivesEachWhatItGetsAlone)
{
    constexpr int strips = 6;
    const double rates[strips] = { 48000.0, 48000.0, 96000.0, 44100.0, 48000.0, 48000.0 };
    const float ceilings[strips] = { 0.5f, 0.8f, 0.3f, 0.6f, 0.5f, 0.4f };
    const int length = 5000;

    juce::Random random (9);
    std::array<juce::AudioBuffer<float>, strips> alone, together;
    std::vector<float> levels ((size_t) length);
    for (int k = 0; k < strips; ++k)
    {
        alone[(size_t) k].setSize (k == 1 ? 1 : 2, k == 5 ? length - 300 : length);
        for (int ch = 0; ch < alone[(size_t) k].getNumChannels(); ++ch)
            for (int i = 0; i < alone[(size_t) k].getNumSamples(); ++i)
                alone[(size_t) k].setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * (i % 1500 < 300 ? 1.8f : 0.4f));
        together[(size_t) k].makeCopyOf (alone[(size_t) k]);
    }
    for (int i = 0; i < length; ++i)
        levels[(size_t) i] = std::abs (alone[4].getSample (0, i)) * 1.3f;

    std::array<Limiter, strips> aloneLimiters, groupLimiters;
    for (int k = 0; k < strips; ++k)
    {
        aloneLimiters[(size_t) k].prepare (rates[k]);
        groupLimiters[(size_t) k].prepare (rates[k]);
    }

    for (int pos = 0, block = 0; pos < length; ++block)
    {
        const int n = std::min (block % 2 == 0 ? 1100 : 77, length - pos);
        std::vector<Limiter::Run> runs;
        std::vector<float> expected;
        for (int k = 0; k < strips; ++k)
        {
            const float* given = k == 4 ? levels.data() + pos : nullptr;
            expected.push_back (aloneLimiters[(size_t) k].process (alone[(size_t) k], pos, n, ceilings[k], given));
            runs.push_back ({ &groupLimiters[(size_t) k], &together[(size_t) k], pos, ceilings[k], given, -1.0f });
        }
        Limiter::processGroup (runs.data(), strips, n);
        for (int k = 0; k < strips; ++k)
            EXPECT_EQ (runs[(size_t) k].reduction, expected[(size_t) k]) << "strip " << k << ", block " << block;
        pos += n;
    }

    for (int k = 0; k < strips; ++k)
        for (int ch = 0; ch < alone[(size_t) k].getNumChannels(); ++ch)
            for (int i = 0; i < alone[(size_t) k].getNumSamples(); ++i)
                ASSERT_EQ (together[(size_t) k].getSample (ch, i), alone[(size_t) k].getSample (ch, i))
                    << "strip " << k << ", channel " << ch << ", sample " << i;
    EXPECT_GT (aloneLimiters[0].process (alone[0], 0, 512, 0.1f), 0.0f) << "the limiters limit";
}
