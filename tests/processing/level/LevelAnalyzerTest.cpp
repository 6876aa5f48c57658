/*
 * Runs made-up signals through the analyzer and checks the loudness, peak, voicing and number of
 * its 0.1 s blocks. A signal is a function of side and absolute sample index, so the way measure()
 * cuts it into calls cannot change what is fed. The order is fixed: process() for the samples,
 * finish() once, and then the block results are read, directly or through loudnessSeries().
 */
#include "processing/level/LevelAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vesk::level;

namespace
{
using Signal = std::function<float (int side, juce::int64 i)>;

// Feeds `length` samples of the signal in calls of `callSize`, then finishes.
Analyzer measure (double rate, juce::int64 length, const Signal& signal, int callSize = 1000)
{
    Analyzer analyzer (rate);
    std::vector<float> left ((size_t) callSize), right ((size_t) callSize);
    for (juce::int64 at = 0; at < length; at += callSize)
    {
        // The last call carries the remainder: 1201 samples in calls of 1000 go in as 1000 and
        // 201.
        const int n = (int) std::min ((juce::int64) callSize, length - at);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = signal (0, at + i);
            right[(size_t) i] = signal (1, at + i);
        }
        analyzer.process (left.data(), right.data(), n);
    }
    analyzer.finish();
    return analyzer;
}

Signal sine (double frequency, double rate, float leftLevel, float rightLevel)
{
    // Captured by value, since the returned function outlives these parameters.
    return [=] (int side, juce::int64 i)
    {
        return (side == 0 ? leftLevel : rightLevel) * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
    };
}
} // namespace

TEST (LevelAnalyzer, SineReadsItsLoudnessAtAnyRate)
{
    // 1 kHz at 0.1 on both sides is -20 LUFS; on one side only, 3 dB less.
    struct Case
    {
        double rate;
        float left, right;
        double lufs;
    };
    for (auto c : { Case { 48000.0, 0.1f, 0.1f, -20.0 }, Case { 44100.0, 0.1f, 0.1f, -20.0 },
                    Case { 96000.0, 0.1f, 0.1f, -20.0 }, Case { 48000.0, 0.1f, 0.0f, -23.01 } })
    {
        const auto analyzer = measure (c.rate, (juce::int64) (2.0 * c.rate), sine (1000.0, c.rate, c.left, c.right));
        const auto series = loudnessSeries (analyzer);
        ASSERT_EQ (series.lufs.size(), 20u) << c.rate;
        // Block 0 holds the onset of the tone, so the steady reading is asked for from block 1 on.
        for (size_t i = 1; i < series.lufs.size(); ++i)
        {
            EXPECT_NEAR (series.lufs[i], c.lufs, 0.1) << c.rate << " Hz, block " << i;
            // The peak follows the louder side: with the right side silent it still reads 20 log10
            // (0.1) = -20 dB, while the loudness, with half the energy, drops by 3.01.
            EXPECT_NEAR (series.peakDb[i], -20.0, 0.01) << c.rate << " Hz, block " << i;
        }
    }
}

TEST (LevelAnalyzer, ALastPartialBlockCountsWhenLongerThanAQuarter)
{
    struct Case
    {
        juce::int64 extra;
        size_t blocks;
    };
    // A quarter of a 4800-sample block is 1200, so 1200 extra samples are dropped and 1201 make a
    // fourth block. The call sizes go from single samples, through one that does not divide a
    // block and one that is exactly a block, to one longer than the whole signal.
    for (auto c : { Case { 0, 3u }, Case { 1200, 3u }, Case { 1201, 4u }, Case { 4799, 4u } })
        for (int callSize : { 1, 777, 4800, 20000 })
        {
            const auto analyzer = measure (48000.0, 3 * 4800 + c.extra, sine (1000.0, 48000.0, 0.1f, 0.1f), callSize);
            EXPECT_EQ (analyzer.energies.size(), c.blocks) << c.extra << " extra, calls of " << callSize;
            EXPECT_EQ (analyzer.peaks.size(), c.blocks);
            EXPECT_EQ (analyzer.voicedFlags.size(), c.blocks);
        }
    EXPECT_EQ (Analyzer (48000.0).getBlockLength(), 4800);
    EXPECT_EQ (Analyzer (44100.0).getBlockLength(), 4410);
    EXPECT_EQ (Analyzer (22050.0).getBlockLength(), 2205);
}

TEST (LevelAnalyzer, EachBlockIsMeasuredOverItsNeighboursAbove20dBBelowTheLoudest)
{
    // Blocks 0..9 at -20 LUFS, blocks 10..19 40 dB quieter: a block whose window reaches a
    // loud block reads as loud, because the quiet ones fall under the window's gate. (Block
    // 12's window holds block 10, where the filters still ring from the drop.)
    const auto analyzer = measure (48000.0, 20 * 4800, [] (int, juce::int64 i)
    {
        const float level = i < 10 * 4800 ? 0.1f : 0.001f;
        return level * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / 48000.0);
    });
    const auto series = loudnessSeries (analyzer);
    ASSERT_EQ (series.lufs.size(), 20u);
    for (size_t i = 1; i < 20; ++i)
    {
        if (i == 12)
            continue;
        // The window goes two blocks back: block 11 still sees block 9, the last loud one, while
        // block 12 starts at block 10.
        const bool reachesLoud = i <= 11;
        EXPECT_NEAR (series.lufs[i], reachesLoud ? -20.0 : -60.0, 0.2) << "block " << i;
        EXPECT_NEAR (series.peakDb[i], reachesLoud ? -20.0 : -60.0, 0.2) << "block " << i;
    }

    const auto silent = loudnessSeries (measure (48000.0, 5 * 4800, [] (int, juce::int64) { return 0.0f; }));
    for (size_t i = 0; i < 5; ++i)
    {
        // Silence has no finite level in dB, so it reads as fixed floors, compared exactly.
        EXPECT_EQ (silent.lufs[i], -100.0f);
        EXPECT_EQ (silent.peakDb[i], -120.0f);
    }
}

TEST (LevelAnalyzer, APitchedVoiceIsVoicedAndNoiseIsNot)
{
    // Seeded, so that each run hears the same noise. The noise signal holds it by reference and
    // draws anew for each side.
    juce::Random random (5);
    struct Case
    {
        const char* name;
        Signal signal;
        bool voiced;
    };
    // A pulse every 320 samples at 48 kHz is 150 Hz.
    const Case cases[] = {
        { "150 Hz pulses", [] (int, juce::int64 i) { return (i % 320) < 4 ? 0.5f : 0.0f; }, true },
        { "white noise", [&random] (int, juce::int64) { return 0.3f * (random.nextFloat() - 0.5f); }, false },
        { "silence", [] (int, juce::int64) { return 0.0f; }, false },
    };
    for (const auto& c : cases)
    {
        const auto analyzer = measure (48000.0, 10 * 4800, c.signal);
        ASSERT_EQ (analyzer.voicedFlags.size(), 10u) << c.name;
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ (analyzer.voicedFlags[i] != 0, c.voiced) << c.name << ", block " << i;
        const auto series = loudnessSeries (analyzer);
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ (series.voiced[i] != 0, c.voiced) << c.name << ", block " << i;
    }

    // A last block too short to hold a pitch frame at 16 kHz is never voiced.
    const auto partial = measure (48000.0, 3 * 4800 + 2000, cases[0].signal);
    // The extra 2000 samples are past the quarter of 1200, so they count as a block, but at 16 kHz
    // they are only about 667 samples.
    ASSERT_EQ (partial.voicedFlags.size(), 4u);
    EXPECT_EQ (partial.voicedFlags[2], 1);
    EXPECT_EQ (partial.voicedFlags[3], 0);
}
