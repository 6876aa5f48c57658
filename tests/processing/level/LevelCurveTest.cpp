/*
 * Feeds hand-built series of 0.1 s blocks to computeCurve and checks its gains, speech flags and
 * target block by block, then checks which points thinCurve keeps. No audio is involved:
 * seriesOf() writes the loudness, peak and voicing an analysis would give, so each expected gain
 * follows from plain sums. Where a test fixes the target at -20 LUFS, a phrase's wanted gain is
 * -20 minus its loudness, before limits apply.
 */
#include "processing/level/LevelCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::level;

namespace
{
/** Blocks of one loudness, peak and voicing. */
struct Blocks
{
    int blocks;
    float lufs, peakDb = -20.0f;
    bool voiced = true;
};

// Lays the runs end to end, adding one entry to each of the three vectors per block so that they
// stay parallel. A phrase of 20, a pause of 10 and a phrase of 20 put the pause at blocks 20 to
// 29.
Series seriesOf (std::initializer_list<Blocks> runs)
{
    Series series;
    for (auto& run : runs)
        for (int i = 0; i < run.blocks; ++i)
        {
            series.lufs.push_back (run.lufs);
            series.peakDb.push_back (run.peakDb);
            series.voiced.push_back (run.voiced ? 1 : 0);
        }
    return series;
}

// The same floors the analyzer reports for digital silence.
Blocks pause (int blocks) { return { blocks, -100.0f, -120.0f, false }; }

std::vector<float> slice (const std::vector<float>& v, size_t from, size_t count)
{
    return { v.begin() + (std::ptrdiff_t) from, v.begin() + (std::ptrdiff_t) (from + count) };
}

void expectGains (const std::vector<float>& got, const std::vector<float>& expected, const std::string& where)
{
    // The sizes come first so that the loop cannot read past `expected`. A failed ASSERT leaves
    // this helper, not the test that called it.
    ASSERT_EQ (got.size(), expected.size()) << where;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR (got[i], expected[i], 1.0e-4) << where << ", block " << i;
}
} // namespace

TEST (LevelCurve, LongPausesDipAfterADelayAndComeBackBeforeTheNextPhrase)
{
    struct Case
    {
        const char* name;
        Series series;
        bool lowerPauses;
        size_t from;
        std::vector<float> gains;
    };
    // After speech the gain stays at 0 for three blocks, then falls 4 dB a block to -12, and it
    // climbs at the same pace to be back at 0 on the next phrase's first block. In 0.6 s the two
    // slopes meet at -8; 0.5 s gets no dip. With no speech before it a pause starts at -12, and
    // with none after it the gain stays there.
    const Case cases[] = {
        { "1 s pause", seriesOf ({ { 20, -20.0f }, pause (10), { 20, -20.0f } }), true, 20,
          { 0, 0, 0, -4, -8, -12, -12, -12, -8, -4 } },
        { "0.6 s pause", seriesOf ({ { 20, -20.0f }, pause (6), { 20, -20.0f } }), true, 20, { 0, 0, 0, -4, -8, -4 } },
        { "0.5 s pause", seriesOf ({ { 20, -20.0f }, pause (5), { 20, -20.0f } }), true, 20, { 0, 0, 0, 0, 0 } },
        { "pauses kept", seriesOf ({ { 20, -20.0f }, pause (10), { 20, -20.0f } }), false, 20,
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "pause at the end", seriesOf ({ { 20, -20.0f }, pause (10) }), true, 20,
          { 0, 0, 0, -4, -8, -12, -12, -12, -12, -12 } },
        { "pause at the start", seriesOf ({ pause (10), { 20, -20.0f } }), true, 0,
          { -12, -12, -12, -12, -12, -12, -12, -12, -8, -4 } },
    };
    for (const auto& c : cases)
    {
        Params params;
        params.lowerPauses = c.lowerPauses;
        const auto curve = computeCurve (c.series, params);
        ASSERT_EQ (curve.gains.size(), c.series.lufs.size()) << c.name;
        expectGains (slice (curve.gains, c.from, c.gains.size()), c.gains, c.name);
        for (size_t i = 0; i < curve.speech.size(); ++i)
        {
            EXPECT_EQ (curve.speech[i] != 0, c.series.lufs[i] > -90.0f) << c.name << ", block " << i;
            if (c.series.lufs[i] > -90.0f)
                EXPECT_NEAR (curve.gains[i], 0.0f, 1.0e-4) << c.name << ", block " << i;
        }
        // The target lands on the median of the phrases, which is why their blocks need no gain.
        EXPECT_DOUBLE_EQ (curve.medianLufs, -20.0) << c.name;
        EXPECT_DOUBLE_EQ (curve.targetLufs, -20.0) << c.name;
    }
}

TEST (LevelCurve, NoBlockAbove90LufsIsNoSpeech)
{
    // Digital silence, blocks that are voiced but still under -90 LUFS, and a series with no
    // blocks.
    for (const auto& series : { seriesOf ({ pause (30) }), seriesOf ({ { 30, -95.0f, -60.0f, true } }), Series() })
    {
        const auto curve = computeCurve (series, Params());
        EXPECT_EQ (curve.speechBlocks, 0);
        EXPECT_DOUBLE_EQ (curve.medianLufs, -100.0);
        ASSERT_EQ (curve.gains.size(), series.lufs.size());
        for (size_t i = 0; i < curve.gains.size(); ++i)
        {
            // Without speech there is no pause either, so the gain is 0 and not the -12 of a dip.
            EXPECT_EQ (curve.gains[i], 0.0f) << i;
            EXPECT_EQ (curve.speech[i], 0) << i;
        }
    }
}

TEST (LevelCurve, PhrasesReachTheTargetWithinTheLimitsAndUnderThePeakCeiling)
{
    // Phrases of 3 s around 1 s pauses against a fixed -20 LUFS target.
    struct Case
    {
        const char* name;
        Blocks phrase;
        float expected;   // the gain the phrase settles at
    };
    // The wanted gains are -6, 12, -15, 5, 5 and 0.5 dB. The second and third are cut to the limit
    // of 9 either way. The next two may only bring the peak up to -1 dBFS, which leaves 2 dB from
    // -3 and none from -1. The last is too small a difference to act on.
    const Case cases[] = {
        { "loud", { 30, -14.0f, -4.0f }, -6.0f },
        { "far too quiet", { 30, -32.0f, -24.0f }, 9.0f },
        { "far too loud", { 30, -5.0f, -1.0f }, -9.0f },
        { "quiet near the ceiling", { 30, -25.0f, -3.0f }, 2.0f },
        { "quiet at the ceiling", { 30, -25.0f, -1.0f }, 0.0f },
        { "within the threshold", { 30, -20.5f, -10.0f }, 0.0f },
    };
    for (const auto& c : cases)
    {
        Params params;
        params.automaticTarget = false;
        params.targetLufs = -20.0;
        const auto series = seriesOf ({ { 30, -20.0f }, pause (10), c.phrase, pause (10), { 30, -20.0f } });
        const auto curve = computeCurve (series, params);
        EXPECT_EQ (curve.speechBlocks, 90) << c.name;
        EXPECT_DOUBLE_EQ (curve.targetLufs, -20.0) << c.name;
        // Block 69 is the last of the middle phrase (blocks 40 to 69), where the gain has had 3 s
        // to settle.
        EXPECT_NEAR (curve.gains[69], c.expected, 0.2) << c.name;
        for (size_t i = 0; i < curve.gains.size(); ++i)
        {
            // Phrases stop at -9 dB; the lower bound of -12 leaves room for the dips in the
            // pauses.
            EXPECT_GE (curve.gains[i], -12.0f - 1.0e-4f) << c.name << ", block " << i;
            EXPECT_LE (curve.gains[i], 9.0f + 1.0e-4f) << c.name << ", block " << i;
            if (curve.gains[i] > 0.0f)
                EXPECT_LE (series.peakDb[i] + curve.gains[i], -1.0f + 1.0e-4f) << c.name << ", block " << i;
        }
    }
}

TEST (LevelCurve, ARaiseNeverLiftsAPeakPastTheCeiling)
{
    // A quiet phrase raised by 9 dB whose middle second peaks at -5 dBFS: the smoothed gain
    // would come down too slowly, so the raise is held at 4 dB there.
    Params params;
    params.automaticTarget = false;
    params.targetLufs = -20.0;
    const auto series = seriesOf ({ { 30, -30.0f, -30.0f }, { 10, -30.0f, -5.0f }, { 30, -30.0f, -30.0f } });
    const auto curve = computeCurve (series, params);
    EXPECT_NEAR (curve.gains[29], 9.0f, 0.2f);
    // The ceiling acts on the smoothed gain with no ramp: block 29 is still near 9 dB and block 30
    // is already at 4 or less, since -5 + 4 = -1 dBFS.
    for (size_t i = 30; i < 40; ++i)
        EXPECT_LE (curve.gains[i], 4.0f + 1.0e-4f) << "block " << i;
    EXPECT_NEAR (curve.gains[39], 4.0f, 0.2f);
    for (size_t i = 0; i < curve.gains.size(); ++i)
        EXPECT_LE (series.peakDb[i] + std::max (curve.gains[i], 0.0f), -1.0f + 1.0e-4f) << "block " << i;
}

TEST (LevelCurve, WhenTheLoudBlocksShowAPitchUnvoicedNoiseIsNoSpeech)
{
    // Room noise 15 dB under the speech (not a wide range, above the gate): with voiced
    // speech it is speech only beside a voice; with whispered speech the pitch test is not
    // trusted and the level alone counts.
    for (bool voiced : { true, false })
    {
        const auto series = seriesOf ({ { 30, -20.0f, -10.0f, voiced }, { 20, -35.0f, -30.0f, false },
                                        { 30, -20.0f, -10.0f, voiced } });
        const auto curve = computeCurve (series, Params());
        for (size_t i = 30; i < 50; ++i)
        {
            // Two blocks on each side of the noise touch a voice, so the voiced case counts 60 + 4
            // = 64 speech blocks and the whispered one all 80.
            const bool besideVoice = i < 32 || i >= 48;
            EXPECT_EQ (curve.speech[i] != 0, ! voiced || besideVoice) << (voiced ? "voiced" : "whispered") << ", block " << i;
        }
        EXPECT_EQ (curve.speechBlocks, voiced ? 64 : 80);
    }
}

TEST (LevelCurve, WithoutDipsTheGainHoldsThroughAPauseAndMovesOnlyBeforeTheNextPhrase)
{
    // A loud phrase (gain -6) and a quiet one (+6) 2 s apart.
    const auto series = seriesOf ({ { 30, -14.0f, -30.0f }, pause (20), { 60, -26.0f, -30.0f } });
    std::vector<float> third;   // the gain 0.3 s into the quiet phrase, by reaction
    for (int reaction : { -1, 0, 1, 2, 3 })
    {
        Params params;
        params.automaticTarget = false;
        params.targetLufs = -20.0;
        params.lowerPauses = false;
        params.reaction = reaction;
        const auto curve = computeCurve (series, params);
        const auto held = curve.gains[29];
        EXPECT_LT (held, -5.0f) << reaction;
        // The pause is blocks 30 to 49. The gain is held exactly for the first 15 and climbs
        // through the last five, so that the move starts 0.5 s before the quiet phrase.
        for (size_t i = 30; i < 45; ++i)
            EXPECT_EQ (curve.gains[i], held) << "reaction " << reaction << ", block " << i;
        for (size_t i = 45; i < 50; ++i)
            EXPECT_GT (curve.gains[i], curve.gains[i - 1]) << "reaction " << reaction << ", block " << i;
        EXPECT_NEAR (curve.gains.back(), 6.0f, 0.3f) << reaction;
        // Block 53, on the way up to +6: the faster the reaction, the higher the gain here.
        third.push_back (curve.gains[53]);
    }
    EXPECT_EQ (third[0], third[1]);   // below 0 counts as slow
    EXPECT_LT (third[1], third[2]);
    EXPECT_LT (third[2], third[3]);
    EXPECT_EQ (third[3], third[4]);   // above 2 counts as fast
}

TEST (LevelCurve, ThinningKeepsTheCornersAndTheEnds)
{
    std::vector<float> corners (30);
    // Flat to block 9, then 0.6 dB a block up to 6 dB at block 19, and flat again.
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = i <= 9 ? 0.0f : i >= 19 ? 6.0f : 0.6f * (float) (i - 9);
    const auto bump = [] (float height)
    {
        std::vector<float> gains (30, 0.0f);
        gains[10] = height;
        return gains;
    };

    struct Case
    {
        const char* name;
        std::vector<float> gains;
        double rate;
        std::vector<juce::int64> positions;
    };
    // A point sits on its block's first sample, so the last of 30 blocks gives 29 * 4800 = 139200,
    // and a single block gives one point for both ends. The corners at blocks 9 and 19 give 43200
    // and 91200. A bump of 0.5 dB at block 10 needs its two neighbours as well, or the line would
    // slope into it.
    const Case cases[] = {
        { "constant", std::vector<float> (50, -3.5f), 48000.0, { 0, 235200 } },
        { "one block", { 2.5f }, 48000.0, { 0 } },
        { "nothing", {}, 48000.0, {} },
        { "corners", corners, 48000.0, { 0, 43200, 91200, 139200 } },
        { "corners at 44.1 kHz", corners, 44100.0, { 0, 39690, 83790, 127890 } },
        { "bump within the tolerance", bump (0.3f), 48000.0, { 0, 139200 } },
        { "bump past the tolerance", bump (0.5f), 48000.0, { 0, 43200, 48000, 52800, 139200 } },
    };
    for (const auto& c : cases)
    {
        const auto points = thinCurve (c.gains, c.rate, Params());
        ASSERT_EQ (points.size(), c.positions.size()) << c.name;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ (points[i].position, c.positions[i]) << c.name << ", point " << i;
            // Back from position to block, rounded because 0.1 * rate need not be exact. The kept
            // gains must be the curve's own values, not fitted ones.
            const auto block = (size_t) std::llround ((double) points[i].position / (0.1 * c.rate));
            EXPECT_EQ (points[i].gainDb, c.gains[block]) << c.name << ", point " << i;
        }
    }
}
