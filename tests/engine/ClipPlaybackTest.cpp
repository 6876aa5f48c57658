#include "dsp/DbLaw.h"
#include "engine/ClipPlayback.h"
#include "engine/RenderState.h"
#include "model/Session.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
// An asset whose every sample is value, so that the output reads the gain directly.
std::shared_ptr<Asset> constantAsset (juce::int64 samples, float value = 1.0f, int channels = 2)
{
    auto asset = std::make_shared<Asset>();
    asset->buffer.setSize (channels, (int) samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (asset->buffer.getWritePointer (ch), value * (float) (ch + 1), (int) samples);
    return asset;
}

// Renders clips over [from, from + length) of the timeline the way the renderer does: a
// cleared work buffer per piece of at most pieceSize samples, every clip mixed into it.
juce::AudioBuffer<float> render (const std::vector<Clip>& clips, juce::int64 from, int length, int pieceSize = 2048)
{
    RenderState state;
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    for (int p = 0; p < length; p += pieceSize)
    {
        const int n = std::min (pieceSize, length - p);
        state.work.clear();
        for (auto& clip : clips)
            renderClip (state.work, clip, from + p, n);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, p, state.work, ch, 0, n);
    }
    return out;
}

Session sessionWith (std::vector<Clip> clips)
{
    Session session;
    session.tracks.emplace_back();
    session.tracks.back().clips = std::move (clips);
    session.computeCrossfades();
    return session;
}
} // namespace

TEST (ClipPlayback, GainPolarityAndFades)
{
    struct Case
    {
        const char* name;
        float gainDb;
        bool invert;
        juce::int64 fadeIn, fadeOut;
    };
    const Case cases[] = {
        { "plain", 0.0f, false, 0, 0 },
        { "-6 dB, 100-sample fade-out", -6.0f, false, 0, 100 },
        { "inverted, both fades", 3.0f, true, 250, 100 },
        { "silent gain", -80.0f, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto clip = test::makeClip (1, constantAsset (5000), 300, 1000, 50);
        clip.gainDb = c.gainDb;
        clip.invert = c.invert;
        clip.fadeIn = c.fadeIn;
        clip.fadeOut = c.fadeOut;

        const auto out = render ({ clip }, 0, 2048, 512);
        const float G = dbToGain (c.gainDb) * (c.invert ? -1.0f : 1.0f);

        for (int i = 0; i < 2048; ++i)
        {
            const juce::int64 x = i - 300;
            double expected = 0.0;
            if (x >= 0 && x < 1000)
            {
                expected = G;
                if (c.fadeIn > 0 && x < c.fadeIn)
                    expected *= (double) x / (double) c.fadeIn;
                if (c.fadeOut > 0 && 1000 - x < c.fadeOut)
                    expected *= (double) (1000 - x) / (double) c.fadeOut;
            }
            ASSERT_NEAR (out.getSample (0, i), expected, 1e-6) << c.name << " sample " << i;
            ASSERT_NEAR (out.getSample (1, i), 2.0 * expected, 2e-6) << c.name << " sample " << i;
        }

        // The last sample of a fade-out keeps 1/fadeOut of the gain: it does not reach 0.
        if (c.fadeOut > 0)
            EXPECT_NEAR (out.getSample (0, 1299), G / (float) c.fadeOut, 1e-7) << c.name;
    }
}

TEST (ClipPlayback, CrossfadeShapes)
{
    // Two clips overlapping by 4800 samples [10000, 14800); their crossfade gain at the
    // middle of the overlap, read with each clip rendered alone.
    struct Case
    {
        const char* name;
        bool sameMaterial;  // the second clip continues the first one's file
        int secondShape;
        double expectedMid;
    };
    const double equalPower = std::sin (juce::MathConstants<double>::pi / 4.0);
    const Case cases[] = {
        { "unrelated clips: equal power", false, 0, equalPower },
        { "unrelated clips forced linear", false, 1, 0.5 },
        { "contiguous material: linear", true, 0, 0.5 },
        { "contiguous material forced equal power", true, 2, equalPower },
    };

    for (const auto& c : cases)
    {
        auto first = constantAsset (48000);
        auto second = c.sameMaterial ? first : constantAsset (48000);
        auto a = test::makeClip (1, first, 0, 14800, 0);
        auto b = test::makeClip (2, second, 10000, 20000, c.sameMaterial ? 10000 : 0);
        b.xShape = c.secondShape;

        const auto session = sessionWith ({ a, b });
        const auto& clips = session.tracks[0].clips;
        ASSERT_EQ (clips[0].xfadeOut, 4800) << c.name;
        ASSERT_EQ (clips[1].xfadeIn, 4800) << c.name;

        const auto outA = render ({ clips[0] }, 0, 20000);
        const auto outB = render ({ clips[1] }, 0, 20000);
        EXPECT_NEAR (outA.getSample (0, 12400), c.expectedMid, 1e-6) << c.name;
        EXPECT_NEAR (outB.getSample (0, 12400), c.expectedMid, 1e-6) << c.name;

        // Outside the overlap both play at full gain.
        EXPECT_EQ (outA.getSample (0, 9999), 1.0f) << c.name;
        EXPECT_EQ (outB.getSample (0, 14800), 1.0f) << c.name;

        // Equal power keeps a^2 + b^2 = 1, linear keeps a + b = 1, across the whole overlap.
        for (int i = 10000; i < 14800; ++i)
        {
            const double ga = outA.getSample (0, i), gb = outB.getSample (0, i);
            const double kept = c.expectedMid == 0.5 ? ga + gb : ga * ga + gb * gb;
            ASSERT_NEAR (kept, 1.0, 1e-5) << c.name << " sample " << i;
        }
    }
}

TEST (ClipPlayback, SplitClipWithOverlappingHalvesSumsToTheOriginal)
{
    // A sine clip split at 8192 (a piece boundary), the right half moved 600 samples earlier
    // while its offset still continues the left half.
    auto asset = test::makeAsset ("voce", 40000, 2);
    const auto whole = test::makeClip (1, asset, 1000, 20000, 500);
    const auto left = test::makeClip (2, asset, 1000, 7192, 500);
    const auto right = test::makeClip (3, asset, 8192 - 600, 20000 - 7192 + 600, 500 + 7192 - 600);

    const auto session = sessionWith ({ left, right });
    const auto& clips = session.tracks[0].clips;
    ASSERT_TRUE (clips[0].xfadeLinear);
    ASSERT_EQ (clips[1].xfadeIn, 600);

    const auto original = render ({ whole }, 0, 24000);
    const auto split = render ({ clips[0], clips[1] }, 0, 24000);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 24000; ++i)
            ASSERT_NEAR (split.getSample (ch, i), original.getSample (ch, i), 1e-7) << "channel " << ch << " sample " << i;

    EXPECT_GT (original.getMagnitude (0, 7592, 600), 0.09f);
}

TEST (ClipPlayback, GainEnvelope)
{
    // The envelope's times are file positions: with offset 12000 the clip's sample k is at
    // file position 12000 + k.
    auto clip = test::makeClip (1, constantAsset (60000), 100, 40000, 12000);

    clip.env = { { 0, -6.0f }, { 48000, 0.0f } };
    auto out = render ({ clip }, 0, 48000, 1000);
    const int middle = 100 + (24000 - 12000);
    EXPECT_NEAR (20.0 * std::log10 (out.getSample (0, middle)), -3.0, 1e-4);
    EXPECT_NEAR (20.0 * std::log10 (out.getSample (0, 100)), -6.0 + 6.0 * 12000.0 / 48000.0, 1e-4);
    EXPECT_LT (out.getSample (0, 100 + 36000 - 1), 1.0f);
    EXPECT_EQ (out.getSample (0, 100 + 36000), 1.0f); // from the last point on: its gain
    EXPECT_EQ (out.getSample (0, 40099), 1.0f);
    EXPECT_EQ (out.getSample (0, 99), 0.0f);

    // From -80 dB (silence) the rise is linear in gain.
    clip.env = { { 12000, -80.0f }, { 60000, 0.0f } };
    out = render ({ clip }, 0, 48000, 1000);
    EXPECT_EQ (out.getSample (0, 100), 0.0f);
    EXPECT_NEAR (out.getSample (0, 100 + 24000), 0.5f, 1e-6);
}

TEST (ClipPlayback, EnvelopeGainsAcrossPointsAndBlocks)
{
    const std::vector<EnvPoint> points { { 1000, 0.0f }, { 2000, -20.0f }, { 3000, -20.0f }, { 4000, 0.0f } };

    std::vector<float> whole (5000);
    renderEnvelopeGains (points, 0, 5000, whole.data());

    const struct
    {
        int position;
        double db;
    } cases[] = { { 0, 0.0 }, { 1000, 0.0 }, { 1500, -10.0 }, { 2000, -20.0 }, { 2700, -20.0 }, { 3500, -10.0 }, { 4999, 0.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (20.0 * std::log10 (whole[(size_t) c.position]), c.db, 1e-4) << c.position;

    // A block computed alone matches the same stretch of a longer run, across a point.
    std::vector<float> part (300);
    renderEnvelopeGains (points, 1900, 300, part.data());
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR (part[(size_t) i], whole[(size_t) (1900 + i)], 1e-6f * whole[(size_t) (1900 + i)]) << i;

    // One point: its gain everywhere; none: unity.
    std::vector<float> gains (10);
    renderEnvelopeGains ({ { 500, -6.0f } }, 0, 10, gains.data());
    EXPECT_FLOAT_EQ (gains[9], dbToGain (-6.0f));
    renderEnvelopeGains ({}, 0, 10, gains.data());
    EXPECT_EQ (gains[0], 1.0f);
}

TEST (ClipPlayback, SilentWhereThereIsNoAudio)
{
    // Past the file's end, before its start, a missing file and no asset at all.
    auto shortAsset = constantAsset (1000);
    auto pastEnd = test::makeClip (1, shortAsset, 0, 3000, 400);
    auto out = render ({ pastEnd }, 0, 4000);
    EXPECT_EQ (out.getSample (0, 599), 1.0f);
    EXPECT_EQ (out.getMagnitude (0, 600, 3400), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 600, 3400), 0.0f);

    auto beforeStart = test::makeClip (2, shortAsset, 0, 500, -100);
    out = render ({ beforeStart }, 0, 1000);
    EXPECT_EQ (out.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_EQ (out.getSample (0, 100), 1.0f);

    auto missing = std::make_shared<Asset>();
    missing->missing = true;
    missing->length = 48000;
    RenderState state;
    state.work.clear();
    renderClip (state.work, test::makeClip (3, missing, 0, 48000), 0, 2048);
    renderClip (state.work, test::makeClip (4, nullptr, 0, 48000), 0, 2048);
    EXPECT_TRUE (state.work.hasBeenCleared());
    EXPECT_EQ (state.work.getMagnitude (0, 2048), 0.0f);
}

TEST (ClipPlayback, ChannelsOfTheFile)
{
    // Output 0 reads file channel 0 and output 1 channel 1 (channel 0 again for a mono file);
    // channels beyond the second are ignored. constantAsset gives channel c the value c + 1.
    const struct
    {
        int channels;
        float left, right;
    } cases[] = { { 1, 1.0f, 1.0f }, { 2, 1.0f, 2.0f }, { 6, 1.0f, 2.0f } };

    for (const auto& c : cases)
    {
        auto clip = test::makeClip (1, constantAsset (100, 1.0f, c.channels), 10, 100);
        clip.fadeIn = 5; // through the per-sample path too
        const auto out = render ({ clip }, 0, 200);
        EXPECT_EQ (out.getSample (0, 50), c.left) << c.channels;
        EXPECT_EQ (out.getSample (1, 50), c.right) << c.channels;
        EXPECT_EQ (out.getSample (1, 12), c.right * 2.0f / 5.0f) << c.channels;
    }
}
