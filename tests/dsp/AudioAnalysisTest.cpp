/*
 * Runs the level, phrase, loudness, attack and activity measurements on synthetic buffers whose
 * results can be worked out by hand. The measuring functions take a buffer plus a start and a
 * length in samples, and the positions they return count from that start. Tone and silence come
 * from two small builders, while the square wave and the claps are written in place. The tests
 * share nothing but the 48 kHz rate, so they can run in any order.
 */
#include "dsp/AudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;

using Phrases = std::vector<std::pair<juce::int64, juce::int64>>;

/** Sections of 440 Hz tone (amplitude > 0) or silence (0), one after another. */
juce::AudioBuffer<float> sections (const std::vector<std::pair<int, float>>& parts, int channels = 1)
{
    int total = 0;
    for (auto& p : parts)
        total += p.first;

    juce::AudioBuffer<float> buffer (channels, total);
    buffer.clear();
    int pos = 0;
    for (auto& [samples, amplitude] : parts)
    {
        // The phase follows the absolute position, pos + i, so it does not restart at a section
        // boundary, and all channels carry the same samples.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, pos + i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (pos + i) / rate));
        pos += samples;
    }
    return buffer;
}
} // namespace

TEST (AudioAnalysis, LevelEnvelopeMeasuresTheLoudestChannel)
{
    juce::AudioBuffer<float> square (2, 960);
    for (int i = 0; i < 960; ++i)
    {
        // Samples of +1 and -1 have an RMS of 1, or 0 dB, in any window. Averaging the power with
        // the silent channel would read about -3 dB instead.
        square.setSample (0, i, (i / 10) % 2 == 0 ? 1.0f : -1.0f);
        square.setSample (1, i, 0.0f);
    }
    for (auto level : levelEnvelope (square, 0, 960, 240))
        EXPECT_NEAR (level, 0.0f, 1e-4f) << "full-scale square on one channel, the other silent";

    const auto sine = sections ({ { 48000, 1.0f } });
    // A window of 4800 samples holds exactly 44 cycles of 440 Hz, so each one has the full sine's
    // RMS of 0.7071, or -3.01 dB.
    const auto sineLevels = levelEnvelope (sine, 0, 48000, 4800);
    ASSERT_EQ (sineLevels.size(), 10u);
    for (auto level : sineLevels)
        EXPECT_NEAR (level, -3.01f, 0.01f);

    const auto silence = sections ({ { 1000, 0.0f } });
    // 1000 samples make four windows of 240 and a last one of 40. Digital silence reads as a
    // finite -120 floor, not minus infinity.
    const auto quiet = levelEnvelope (silence, 0, 1000, 240);
    ASSERT_EQ (quiet.size(), 5u) << "the last window is shorter";
    for (auto level : quiet)
        EXPECT_EQ (level, -120.0f);

    EXPECT_TRUE (levelEnvelope (sine, 0, 0, 240).empty());
}

TEST (AudioAnalysis, FindPhrasesSplitsAtLongEnoughPauses)
{
    struct Case
    {
        const char* name;
        // In samples, against the 0.2 s (9600 samples) passed below: 24000 splits the tone, 4800
        // does not.
        int pause;
        // Widens a phrase at both ends. With 0.3 s (14400 samples) the first phrase would end at
        // 62400 and the second start at 57600, so they overlap and become one.
        double padSeconds;
        Phrases expected;
    };

    const Case cases[] = {
        { "half-second pause", 24000, 0.0, { { 0, 48000 }, { 72000, 120000 } } },
        { "pause shorter than the minimum", 4800, 0.0, { { 0, 100800 } } },
        { "widened phrases merge", 24000, 0.3, { { 0, 120000 } } },
    };

    for (auto& c : cases)
    {
        const auto buffer = sections ({ { 48000, 0.5f }, { c.pause, 0.0f }, { 48000, 0.5f } });
        EXPECT_EQ (findPhrases (buffer, 0, buffer.getNumSamples(), rate, -42.0f, 0.2, c.padSeconds), c.expected) << c.name;
    }
}

TEST (AudioAnalysis, FindPhrasesEdgesAndRegions)
{
    const auto silence = sections ({ { 48000, 0.0f } });
    EXPECT_TRUE (findPhrases (silence, 0, 48000, rate, -42.0f, 0.2, 0.1).empty());

    // A tone that lasts to the end of a length that is not a whole number of windows.
    const auto tail = sections ({ { 24000, 0.0f }, { 24100, 0.5f } });
    // The phrase has to end at 48100, the region's real end, and not at a window boundary before
    // or after it.
    EXPECT_EQ (findPhrases (tail, 0, 48100, rate, -42.0f, 0.2, 0.0), (Phrases { { 24000, 48100 } }));

    // Positions are relative to the region; widening stops at its edges.
    const auto buffer = sections ({ { 12000, 0.0f }, { 24000, 0.5f }, { 24000, 0.0f } });
    // The tone starts with the region and lasts 24000 samples. Widening by 4800 gives -4800 to
    // 28800, and the start is held at 0.
    EXPECT_EQ (findPhrases (buffer, 12000, 36000, rate, -42.0f, 0.2, 0.1), (Phrases { { 0, 28800 } }));

    // A quiet tone below the threshold is silence; a region past the buffer's end reads as silence.
    const auto quiet = sections ({ { 48000, 0.001f } });
    // An amplitude of 0.001 peaks at -60 dB, well under the -42 dB threshold.
    EXPECT_TRUE (findPhrases (quiet, 0, 48000, rate, -42.0f, 0.2, 0.0).empty());
    const auto shortBuffer = sections ({ { 4800, 0.5f } });
    EXPECT_EQ (findPhrases (shortBuffer, 0, 48000, rate, -42.0f, 0.2, 0.0), (Phrases { { 0, 4800 } }));
}

namespace
{
juce::AudioBuffer<float> sineAt (int channels, int samples, double frequency, float amplitude)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return b;
}
} // namespace

TEST (AudioAnalysis, MeasureBufferLoudnessReadsLufs)
{
    // A 1 kHz sine peaking at -20 dBFS reads -20 LUFS, mono fed as both sides.
    for (int channels : { 2, 1 })
    {
        const auto b = sineAt (channels, 10 * 48000, 1000.0, 0.1f);
        // Two equal sides add their power, which is what brings the sine to -20. A mono channel
        // counted once would read about 3 dB lower.
        EXPECT_NEAR (measureBufferLoudness (b, 0, b.getNumSamples(), rate, false), -20.0, 0.2) << channels << " channels";
        // Integration needs a 400 ms block; 14400 samples give 300 ms, so the result is the -100
        // floor.
        EXPECT_EQ (measureBufferLoudness (b, 1000, 14400, rate, false), -100.0) << "300 ms cannot be integrated";
    }

    // Speech gate: chunks below -45 dB are left out. At -60 dBFS the relative gate drops
    // them anyway; at -47 dBFS only the speech gate does.
    struct Case
    {
        float quietPeak;
        double ungated;   // expected without the speech gate
    };
    // Loud half at -40, quiet half at -60: the mean is about -43, the relative gate sits 10 below
    // it, and the quiet half drops out, leaving -40. With the quiet half at about -47 the gate
    // lies near -52, so it stays in and the mean power gives -42.2.
    for (auto c : { Case { 0.001f, -40.0 }, Case { 0.0045f, -42.2 } })
    {
        auto b = sineAt (2, 20 * 48000, 1000.0, 0.01f);
        // Scales the second ten seconds from a peak of 0.01 to quietPeak, for example by 0.45 for
        // 0.0045.
        for (int ch = 0; ch < 2; ++ch)
            b.applyGain (ch, 10 * 48000, 10 * 48000, c.quietPeak / 0.01f);

        EXPECT_NEAR (measureBufferLoudness (b, 0, b.getNumSamples(), rate, true), -40.0, 0.2) << "quiet half at " << c.quietPeak;
        EXPECT_NEAR (measureBufferLoudness (b, 0, b.getNumSamples(), rate, false), c.ungated, 0.3) << "quiet half at " << c.quietPeak;
    }

    const auto silence = sections ({ { 96000, 0.0f } });
    EXPECT_EQ (measureBufferLoudness (silence, 0, 96000, rate, true), -100.0);
}

TEST (AudioAnalysis, DetectAttacksFindsClapsJustBeforeTheirOnsets)
{
    juce::AudioBuffer<float> b (1, 2 * 48000);
    b.clear();
    // The fixed seed gives the same noise on each run.
    juce::Random random (3);
    const int onsets[] = { 12345, 12345 + 24000, 12345 + 48000 };
    // Noise bursts that start at full strength and decay by a factor of e every 600 samples. After
    // 4800 samples little is left, so each has died away long before the next onset.
    for (int onset : onsets)
        for (int i = 0; i < 4800; ++i)
            b.setSample (0, onset + i, 0.8f * std::exp (-(float) i / 600.0f) * (random.nextFloat() * 2.0f - 1.0f));

    const auto attacks = detectAttacks (b, 0, b.getNumSamples(), rate, 0.5, 0.1);
    // Stops the test on a wrong count, since the loop below indexes three elements.
    ASSERT_EQ (attacks.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_LE (attacks[k], onsets[k]) << "clap " << k;
        EXPECT_GE (attacks[k], onsets[k] - 240) << "clap " << k << " (5 ms)";
    }

    // A region starting later reports positions relative to its start.
    const auto later = detectAttacks (b, 20000, 76000, rate, 0.5, 0.1);
    ASSERT_EQ (later.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_LE (later[k], onsets[k + 1] - 20000) << "clap " << k + 1 << " from 20000";
        EXPECT_GE (later[k], onsets[k + 1] - 20000 - 240) << "clap " << k + 1 << " from 20000";
    }

    EXPECT_TRUE (detectAttacks (sections ({ { 48000, 0.0f } }), 0, 48000, rate, 1.0, 0.1).empty());
}

TEST (AudioAnalysis, ActivityRatioCountsLoudWindows)
{
    // The result is a percentage: half the region is loud, so 50.
    EXPECT_NEAR (activityRatio (sections ({ { 96000, 0.5f }, { 96000, 0.0f } }), 0, 192000, rate), 50.0, 1e-9);
    EXPECT_NEAR (activityRatio (sections ({ { 96000, 0.5f } }), 0, 96000, rate), 100.0, 1e-9);
    // An empty region gives 0 and not a division by zero.
    EXPECT_EQ (activityRatio (sections ({ { 96000, 0.5f } }), 0, 0, rate), 0.0);
}
