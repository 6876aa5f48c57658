/*
 * Checks the compressor's levels, gain curve, make-up, meter and off state, and that grouped
 * processing matches single processing bit for bit. The processing functions work in place and
 * leave their running state with the caller, so each strip keeps its own envelope and meter and
 * passes them in again with the next block. Sines show the behaviour over time, and constant
 * levels show the settled curve. The group test feeds identical strips through both paths in step
 * and compares them after each block.
 */
#include "dsp/Compressor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
// One channel strip as the caller sees it. The atomic member makes it impossible to copy, so
// strips are set up in place.
struct Strip
{
    CompressorSettings settings;
    // Gain change in dB carried from block to block: 0 at rest, negative while the signal is being
    // reduced.
    float envelope = 0.0f;
    // Meter reading, a positive number of dB.
    std::atomic<float> reduction { 0.0f };

    // Processes both vectors in place. They must have equal length, because the loop looks at l
    // alone. The last block may be shorter: 48000 samples give 93 blocks of 512 and one of 384.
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

// Peak from sample index from onwards, which lets a caller skip the settling time. A range of
// zeros, or an empty one, gives minus infinity.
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
    // Both sides share one gain, so equal inputs stay equal to the last bit.
    EXPECT_EQ (l, r);
    EXPECT_NEAR (strip.reduction.load(), 10.5f, 0.6f);

    // Below the threshold the level returns to the input's once released.
    auto quiet = sine (0.05f, 24000), quietR = quiet;
    // The envelope left by the loud sine carries over into this run, so the first 8000 samples,
    // where it releases, are kept out of the peak.
    strip.run (quiet, quietR);
    EXPECT_NEAR (peakDb (quiet, 8000), -26.02f, 0.05f);
}

TEST (Compressor, StaticCurveWithSoftKneeAndMakeUp)
{
    // Constant levels, once the envelope has settled: the gain change in and around a 6 dB
    // knee at -20 dB, 4:1, plus the make-up gain.
    struct Case
    {
        // The expected change includes the make-up. Within the knee, here -23 to -17 dB, it is
        // (level - threshold + knee / 2)^2 x (1 / ratio - 1) / (2 x knee), which is where -0.75 /
        // 12 comes from.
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
        // A constant level has no ripple, so two seconds of it settle closely enough for the 0.01
        // dB tolerance. The right side is the left inverted, so an equal gain must leave exact
        // opposites.
        std::vector<float> l (96000, in), r (96000, -in);
        strip.run (l, r);

        EXPECT_NEAR (20.0f * std::log10 (l.back() / in), c.expectedChangeDb, 0.01f) << c.levelDb << " dB";
        EXPECT_EQ (r.back(), -l.back());
        // The meter leaves the make-up out: at -10 dB with 2 dB of make-up the change is -5.5, but
        // the reduction shown is 7.5.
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
    // The envelope must have moved away from 0 first, or the check for 0 at the end would prove
    // nothing.
    ASSERT_LT (strip.envelope, -1.0f);

    strip.settings.on = false;
    const auto in = sine (0.5f, 4096);
    auto l = in, r = in;
    strip.run (l, r);
    EXPECT_EQ (l, in);
    EXPECT_EQ (r, in);
    EXPECT_EQ (strip.envelope, 0.0f);
}

// Compressors run side by side give each strip exactly what it gets alone: samples,
// envelope from block to block and meter; with different settings, one switched off
// (untouched, envelope forgotten) and groups of four and one.
TEST (Compressor, GroupGivesEachWhatItGetsAlone)
{
    constexpr int strips = 5;
    const int length = 3000;
    std::array<Strip, strips> alone, together;
    std::array<std::vector<float>, strips> aloneL, aloneR, togetherL, togetherR;
    for (int k = 0; k < strips; ++k)
    {
        // Both copies of a strip get the same settings and starting envelope, so any later
        // difference comes from the processing path.
        for (auto* strip : { &alone[(size_t) k], &together[(size_t) k] })
        {
            auto& s = strip->settings;
            s.on = k != 2;
            s.thr = -30.0f + 4.0f * (float) k;
            s.ratio = 2.0f + (float) k;
            s.atk = 1.0f + 5.0f * (float) k;
            s.rel = 40.0f + 30.0f * (float) k;
            s.makeup = (float) k;
            // The strip that is off starts with a leftover envelope, so that clearing it can be
            // seen.
            strip->envelope = k == 2 ? -3.0f : 0.0f;
        }
        auto signal = sine (0.2f + 0.15f * (float) k, length);
        // The first 200 of every 1000 samples are 2.5 times louder, which makes the envelopes fall
        // and recover several times.
        for (int i = 0; i < length; ++i)
            signal[(size_t) i] *= i % 1000 < 200 ? 2.5f : 1.0f;
        aloneL[(size_t) k] = togetherL[(size_t) k] = signal;
        aloneR[(size_t) k] = togetherR[(size_t) k] = sine (0.1f, length);
    }

    // Blocks alternate between 600 and 45 samples, and the last is cut to the 420 that remain.
    // State has to carry over correctly between uneven blocks.
    for (int pos = 0, block = 0; pos < length; ++block)
    {
        const int n = std::min (block % 2 == 0 ? 600 : 45, length - pos);
        for (int k = 0; k < strips; ++k)
            processCompressor (alone[(size_t) k].settings, aloneL[(size_t) k].data() + pos, aloneR[(size_t) k].data() + pos,
                               n, 48000.0, alone[(size_t) k].envelope, alone[(size_t) k].reduction);
        for (int first = 0; first < strips; first += maxCompressorGroup)
        {
            // Each run points at a strip's own state and at its samples from pos on, so the list
            // is built anew for each block.
            std::vector<CompressorRun> runs;
            for (int k = first; k < std::min (strips, first + maxCompressorGroup); ++k)
                runs.push_back ({ &together[(size_t) k].settings, togetherL[(size_t) k].data() + pos,
                                  togetherR[(size_t) k].data() + pos, &together[(size_t) k].envelope,
                                  &together[(size_t) k].reduction });
            processCompressorGroup (runs.data(), (int) runs.size(), n, 48000.0);
        }
        // Comparing after each block, without tolerance, shows the first strip and block where the
        // two paths part.
        for (int k = 0; k < strips; ++k)
            EXPECT_EQ (together[(size_t) k].envelope, alone[(size_t) k].envelope) << "strip " << k << ", block " << block;
        pos += n;
    }

    for (int k = 0; k < strips; ++k)
    {
        EXPECT_TRUE (togetherL[(size_t) k] == aloneL[(size_t) k] && togetherR[(size_t) k] == aloneR[(size_t) k]) << "strip " << k;
        EXPECT_EQ (together[(size_t) k].reduction.load(), alone[(size_t) k].reduction.load()) << "strip " << k;
        // Guards against two paths that agree because neither compresses: the four strips that are
        // on must show a reduction, and strip 2 none.
        EXPECT_EQ (alone[(size_t) k].reduction.load() > 0.0f, k != 2) << "strip " << k << ": reduced while on";
    }
    EXPECT_EQ (alone[2].envelope, 0.0f) << "switched off, the envelope is forgotten";
}
