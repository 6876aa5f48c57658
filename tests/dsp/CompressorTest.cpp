#include "dsp/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
struct Strip
{
    CompressorSettings settings;
    float envelope = 0.0f;
    std::atomic<float> reduction { 0.0f };

    void run (std::vector<float>& l, std::vector<float>& r, int blockSize = 512)
    {
        for (size_t pos = 0; pos < l.size(); pos += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, l.size() - pos);
            processCompressor (settings, l.data() + pos, r.data() + pos, n, 48000.0, envelope, reduction);
        }
    }
};

std::vector<float> sine (float amplitude, int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);
    return v;
}

float peakDb (const std::vector<float>& v, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        peak = std::max (peak, std::abs (v[i]));
    return 20.0f * std::log10 (peak);
}
} // namespace

TEST (Compressor, SineAboveThresholdIsReducedByTheRatio)
{
    Strip strip;
    strip.settings.on = true;
    strip.settings.thr = -20.0f;
    strip.settings.ratio = 4.0f;
    strip.settings.atk = 1.0f;
    strip.settings.rel = 50.0f;
    strip.settings.knee = 0.0f;

    // -6 dBFS is 14 dB over: 3.5 dB over remain.
    auto l = sine (0.5f, 48000), r = l;
    strip.run (l, r);
    EXPECT_NEAR (peakDb (l, 24000), -16.5f, 0.6f);
    EXPECT_EQ (l, r);
    EXPECT_NEAR (strip.reduction.load(), 10.5f, 0.6f);

    // Below the threshold the level returns to the input's once released.
    auto quiet = sine (0.05f, 24000), quietR = quiet;
    strip.run (quiet, quietR);
    EXPECT_NEAR (peakDb (quiet, 8000), -26.02f, 0.05f);
}

TEST (Compressor, StaticCurveWithSoftKneeAndMakeUp)
{
    // Constant levels, once the envelope has settled: the gain change in and around a 6 dB
    // knee at -20 dB, 4:1, plus the make-up gain.
    struct Case
    {
        float levelDb, makeup, expectedChangeDb;
    };
    const Case cases[] = {
        { -30.0f, 0.0f, 0.0f },     // below the knee: untouched
        { -30.0f, 6.0f, 6.0f },     // make-up alone
        { -20.0f, 0.0f, -0.5625f }, // knee centre: (3)^2 x -0.75 / 12
        { -18.0f, 0.0f, -1.5625f }, // inside the knee: (5)^2 x -0.75 / 12
        { -10.0f, 0.0f, -7.5f },    // above: 10 dB over at 4:1
        { -10.0f, 2.0f, -5.5f },
    };

    for (const auto& c : cases)
    {
        Strip strip;
        strip.settings.on = true;
        strip.settings.thr = -20.0f;
        strip.settings.ratio = 4.0f;
        strip.settings.knee = 6.0f;
        strip.settings.makeup = c.makeup;

        const float in = std::pow (10.0f, c.levelDb / 20.0f);
        std::vector<float> l (96000, in), r (96000, -in);
        strip.run (l, r);

        EXPECT_NEAR (20.0f * std::log10 (l.back() / in), c.expectedChangeDb, 0.01f) << c.levelDb << " dB";
        EXPECT_EQ (r.back(), -l.back());
        EXPECT_NEAR (strip.reduction.load(), -std::min (0.0f, c.expectedChangeDb - c.makeup), 0.01f) << c.levelDb << " dB";
    }
}

TEST (Compressor, OffPassesUnchangedAndForgetsItsEnvelope)
{
    Strip strip;
    strip.settings.on = true;
    strip.settings.thr = -30.0f;
    auto loud = sine (0.9f, 4800), loudR = loud;
    strip.run (loud, loudR);
    ASSERT_LT (strip.envelope, -1.0f);

    strip.settings.on = false;
    const auto in = sine (0.5f, 4096);
    auto l = in, r = in;
    strip.run (l, r);
    EXPECT_EQ (l, in);
    EXPECT_EQ (r, in);
    EXPECT_EQ (strip.envelope, 0.0f);
}
