// The levelling analysis on speech from espeak-ng.

#include "../Phrases.h"

#include "processing/level/LevelCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::level;
using test::Phrase;

namespace
{
// Analyses a mono scene as audio with two equal sides and returns its curve. The series goes out
// through the parameter so that a test can set loudness and gain side by side; finish() has to
// come before it is built.
Curve levelOf (const juce::AudioBuffer<float>& audio, Series& series)
{
    Analyzer analyzer (test::Phrases::rate);
    const float* samples = audio.getReadPointer (0);
    for (int at = 0; at < audio.getNumSamples(); at += 4096)
    {
        const int n = std::min (4096, audio.getNumSamples() - at);
        analyzer.process (samples + at, samples + at, n);
    }
    analyzer.finish();
    series = loudnessSeries (analyzer);
    return computeCurve (series, Params());
}

// The analyzer's block at 48 kHz is 4800 samples, so sample 48000 falls in block 10.
size_t blockOf (juce::int64 sample) { return (size_t) (sample / 4800); }

// Single-sample clicks at -1 dBFS every 50 ms over [from, to): every block's peak sits at the
// ceiling while the loudness hardly moves.
void addClicks (juce::AudioBuffer<float>& audio, juce::int64 from, juce::int64 to)
{
    // A step of 2400 puts two clicks in each full block. The range must lie inside the buffer.
    for (auto i = from; i < to; i += 2400)
        audio.setSample (0, (int) i, juce::Decibels::decibelsToGain (-1.0f));
}
} // namespace

TEST (LevelSpeech, TheQuietPhraseIsRaisedUnlessItsPeakSitsAtTheCeiling)
{
    for (bool clicks : { false, true })
    {
        const auto where = clicks ? std::string ("quiet phrase with peaks at -1 dBFS") : std::string ("quiet phrase");
        auto scene = test::sayPhrases ({ { "it+m3", test::sentences[1], -1.0f }, { "it+m3", test::sentences[2], -11.0f } }, 1.0);
        ASSERT_GT (scene.audio.getNumSamples(), 0);
        // One block more on each side, so that blocks the phrase only partly fills have a click
        // too. The 1 s of silence around it keeps this inside the buffer.
        if (clicks)
            addClicks (scene.audio, scene.sound[1].first - 4800, scene.sound[1].second + 4800);

        Series series;
        const auto curve = levelOf (scene.audio, series);
        ASSERT_GT (curve.speechBlocks, 0) << where;

        // Gains over each phrase's speech blocks, past its first half second.
        struct Range
        {
            double sum = 0.0;
            // Both start beyond any gain the curve can give, so the first block counted replaces
            // them.
            float smallest = 100.0f, largest = -100.0f;
            int count = 0;
        } phrase[2];
        for (size_t p = 0; p < 2; ++p)
            for (auto i = blockOf (scene.sound[p].first) + 5; i <= blockOf (scene.sound[p].second); ++i)
                if (curve.speech[i] != 0)
                {
                    phrase[p].sum += curve.gains[i];
                    phrase[p].smallest = std::min (phrase[p].smallest, curve.gains[i]);
                    phrase[p].largest = std::max (phrase[p].largest, curve.gains[i]);
                    ++phrase[p].count;
                }
        // Without enough blocks the bounds below could pass on their starting values.
        ASSERT_GT (phrase[0].count, 10) << where;
        ASSERT_GT (phrase[1].count, 10) << where;

        EXPECT_LE (phrase[0].largest, 0.5f) << where << ": the loud phrase is not raised";
        if (clicks)
        {
            // A peak at -1 dBFS has no room left, so the phrase may stay or come down but not
            // rise.
            EXPECT_LE (phrase[1].largest, 0.0f) << where;
        }
        else
        {
            EXPECT_GT (phrase[1].smallest, 1.0f) << where;
            EXPECT_GT (phrase[1].sum / phrase[1].count, 2.5) << where;
            EXPECT_LT (curve.spreadAfterDb, curve.spreadBeforeDb) << where;
        }
        // The 9 dB limit holds for speech; a pause may go down to -12.
        for (size_t i = 0; i < curve.gains.size(); ++i)
            if (curve.speech[i] != 0)
                EXPECT_LE (std::abs (curve.gains[i]), 9.0f + 1.0e-4f) << where << ", block " << i;
    }
}

TEST (LevelSpeech, RoomNoiseBetweenPhrasesIsNotSpeechAndTheCurveGoesDownThere)
{
    // Noise far below the speech: under the speech gate, and above it but unvoiced.
    for (float noiseDb : { -60.0f, -45.0f })
    {
        auto scene = test::sayPhrases ({ { "it+f3", test::sentences[0] }, { "it+f3", test::sentences[1], -4.0f },
                                         { "it+f3", test::sentences[3] } }, 2.0);
        ASSERT_GT (scene.audio.getNumSamples(), 0);
        juce::Random random (11);
        // Uniform noise between -1 and 1 has an RMS of 1 / sqrt (3), so this factor makes noiseDb
        // its RMS level.
        const auto level = juce::Decibels::decibelsToGain (noiseDb) * std::sqrt (3.0f);
        for (int i = 0; i < scene.audio.getNumSamples(); ++i)
            scene.audio.addSample (0, i, level * (2.0f * random.nextFloat() - 1.0f));

        Series series;
        const auto curve = levelOf (scene.audio, series);

        // Inside each gap, once the dip is down and before it comes back, the noise is
        // pulled down with the pause; were it taken for quiet speech it would be raised.
        for (size_t gap = 0; gap < 2; ++gap)
        {
            // Up to two noise blocks beside a voice count as speech, the dip waits three more and
            // reaches -12 on the third after that: eight blocks. On the way back, the same two and
            // the climb through -8 and -4 take the last four.
            const auto from = blockOf (scene.sound[gap].second) + 8, to = blockOf (scene.sound[gap + 1].first) - 4;
            ASSERT_LT (from, to);
            for (auto i = from; i < to; ++i)
            {
                // The noise is well above the -90 LUFS floor, so it is not left out merely for
                // being silence.
                EXPECT_GT (series.lufs[i], -90.0f) << noiseDb << " dB noise, block " << i;
                EXPECT_EQ (curve.speech[i], 0) << noiseDb << " dB noise, block " << i;
                EXPECT_LT (curve.gains[i], -11.0f) << noiseDb << " dB noise, block " << i;
            }
        }
    }
}
