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
        square.setSample (0, i, (i / 10) % 2 == 0 ? 1.0f : -1.0f);
        square.setSample (1, i, 0.0f);
    }
    for (auto level : levelEnvelope (square, 0, 960, 240))
        EXPECT_NEAR (level, 0.0f, 1e-4f) << "full-scale square on one channel, the other silent";

    const auto sine = sections ({ { 48000, 1.0f } });
    const auto sineLevels = levelEnvelope (sine, 0, 48000, 4800);
    ASSERT_EQ (sineLevels.size(), 10u);
    for (auto level : sineLevels)
        EXPECT_NEAR (level, -3.01f, 0.01f);

    const auto silence = sections ({ { 1000, 0.0f } });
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
        int pause;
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
    EXPECT_EQ (findPhrases (tail, 0, 48100, rate, -42.0f, 0.2, 0.0), (Phrases { { 24000, 48100 } }));

    // Positions are relative to the region; widening stops at its edges.
    const auto buffer = sections ({ { 12000, 0.0f }, { 24000, 0.5f }, { 24000, 0.0f } });
    EXPECT_EQ (findPhrases (buffer, 12000, 36000, rate, -42.0f, 0.2, 0.1), (Phrases { { 0, 28800 } }));

    // A quiet tone below the threshold is silence; a region past the buffer's end reads as silence.
    const auto quiet = sections ({ { 48000, 0.001f } });
    EXPECT_TRUE (findPhrases (quiet, 0, 48000, rate, -42.0f, 0.2, 0.0).empty());
    const auto shortBuffer = sections ({ { 4800, 0.5f } });
    EXPECT_EQ (findPhrases (shortBuffer, 0, 48000, rate, -42.0f, 0.2, 0.0), (Phrases { { 0, 4800 } }));
}
