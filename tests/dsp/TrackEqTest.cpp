/*
 * Checks the four-band track EQ against independent calculations: measured sine gains, a plain
 * reference biquad, and runs of the same noise through differently arranged processing. Audio is
 * filtered in place, so each test keeps a copy of the input, and a separate state object carries
 * filter memory and the gliding gain from one call to the next. The first tests cover bypass,
 * response and clamping, the middle ones the gain glide, and the last ones that parallel bands,
 * grouped strips and both vector forms give exactly the same samples as the simple order.
 */
#include "dsp/BiquadCoeffs.h"
#include "model/StripFields.h"
#include "model/TrackLive.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// Both channels must have the same length, because run() takes the sample count from the left one
// alone.
struct Stereo
{
    std::vector<float> left, right;
};

// The same seed and length give the same signal again, which lets a test recreate an input instead
// of keeping it. Left and right are drawn in turn, so the channels differ.
Stereo noise (int n, int seed)
{
    juce::Random random (seed);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = random.nextFloat() - 0.5f;
        s.right[(size_t) i] = random.nextFloat() - 0.5f;
    }
    return s;
}

Stereo sine (double freq, int n, float amplitude)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
        s.left[(size_t) i] = s.right[(size_t) i] = amplitude * (float) std::sin (twoPi * freq * i / rate);
    return s;
}

// Runs a whole signal through the EQ in blocks of the given size.
void run (const TrackEq& eq, Stereo& s, int blockSize, TrackEq::State& state)
{
    // The state carries the filters across block borders, and the last block takes what is left:
    // 1000 samples in blocks of 300 run as 300, 300, 300 and 100.
    const int n = (int) s.left.size();
    for (int pos = 0; pos < n; pos += blockSize)
        eq.process (state, s.left.data() + pos, s.right.data() + pos, std::min (blockSize, n - pos), rate);
}

// The range starts at from, which must lie below the vector's size, since the sum is divided by
// the number of samples left.
double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}

// Gain in dB of the EQ at a frequency, measured on a filtered sine once it has settled:
// the last second of two (every test frequency fits a whole number of periods in it).
double measuredGainDb (const TrackEq& eq, double freq)
{
    // The amplitude cancels out, because the result is the ratio of output to input RMS over the
    // same samples.
    auto in = sine (freq, 96000, 0.25f);
    auto out = in;
    TrackEq::State state;
    run (eq, out, 500, state);
    // Both channels got the same sine, so any difference means that the EQ treats them unequally.
    EXPECT_EQ (out.left, out.right) << freq << " Hz";
    return 20.0 * std::log10 (rms (out.left, 48000) / rms (in.left, 48000));
}

// Reference biquad run for the glide checks: a plain transposed direct form II.
struct ReferenceFilter
{
    // Kept between calls, so coefficients can change from one sub-block to the next while the
    // filter memory runs on.
    double z1 = 0.0, z2 = 0.0;

    void run (const BiquadCoeffs& c, float* data, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = data[i];
            const double y = c.b0 * x + z1;
            // z1 takes the previous z2, so it has to be updated before z2 is overwritten.
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            data[i] = (float) y;
        }
    }
};

// Sets up and switches on one band but leaves eq.enabled alone; the caller must set that as well
// before the EQ filters anything.
void setBand (TrackEq& eq, size_t b, int type, float freq, float gain, float q)
{
    eq.bands[b].type = type;
    eq.bands[b].freq = freq;
    eq.bands[b].gain = gain;
    eq.bands[b].q = q;
    eq.bands[b].on = true;
}

// Compares exactly, because equal inputs after clamping must lead to identical coefficients, not
// merely close ones.
bool sameCoeffs (const BiquadCoeffs& x, const BiquadCoeffs& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}
} // namespace

TEST (TrackEq, PassesAudioUnchangedWhenOffOrFlat)
{
    struct Case
    {
        const char* name;
        bool enabled;
        float band2Gain;
        bool band2On;
    };
    // A peak or shelf gain of up to 0.01 dB, that value included, counts as flat. The band 2 of
    // these cases is bands[1].
    const Case cases[] = {
        { "fresh strip (disabled)", false, 0.0f, true },
        { "disabled with a boosted band", false, 9.0f, true },
        { "enabled, every band at 0 dB", true, 0.0f, true },
        { "enabled, a gain within 0.01 dB", true, 0.01f, true },
        { "enabled, the only boosted band switched off", true, 9.0f, false },
    };

    for (const auto& c : cases)
    {
        TrackLive live;
        live.eq.enabled = c.enabled;
        live.eq.bands[1].gain = c.band2Gain;
        live.eq.bands[1].on = c.band2On;

        const auto in = noise (1000, 7);
        auto out = in;
        TrackEq::State state;
        run (live.eq, out, 300, state);

        // Exact equality is meant here: a bypassed EQ must not touch the samples, not even by
        // rounding.
        EXPECT_EQ (out.left, in.left) << c.name;
        EXPECT_EQ (out.right, in.right) << c.name;
        // No band may have been designed either, so a later boost starts without leftover filter
        // state.
        for (auto& s : state)
            EXPECT_FALSE (s.designed) << c.name;
    }
}

TEST (TrackEq, DialoguePresetResponseMeasuredOnSines)
{
    struct Case
    {
        double freq, expectedDb;
    };
    const Case cases[] = { { 20.0, -24.1 }, { 250.0, -2.5 }, { 1000.0, 0.1 }, { 3500.0, 2.5 }, { 10000.0, 1.0 } };

    for (const auto& c : cases)
    {
        TrackLive live;
        // Nothing here sets eq.enabled, so the expected gains rely on the preset switching the EQ
        // on.
        applyRolePreset (live, 1);

        const double measured = measuredGainDb (live.eq, c.freq);
        EXPECT_NEAR (measured, c.expectedDb, 0.05) << c.freq << " Hz";

        // The response curve drawn by the editor agrees with what the filters do.
        EXPECT_NEAR (live.eq.responseDb (c.freq, rate), measured, 0.01) << c.freq << " Hz";
    }
}

TEST (TrackEq, HighPassIgnoresItsGainAndResponseIsZeroWhileDisabled)
{
    TrackLive live;
    live.eq.enabled = true;
    // With a gain of 0 dB a peak or shelf would be skipped, while a pass filter has no use for the
    // gain and has to run.
    setBand (live.eq, 0, TrackEq::highPass, 80.0f, 0.0f, 0.707f);

    // A 0 dB high-pass still counts as active and cuts 20 Hz.
    EXPECT_LT (measuredGainDb (live.eq, 20.0), -20.0);

    // The high-pass band stays on, so the zeros below come from the disabled EQ and not from a
    // flat band.
    live.eq.enabled = false;
    for (double f : { 20.0, 80.0, 1000.0, 20000.0 })
        EXPECT_EQ (live.eq.responseDb (f, rate), 0.0) << f << " Hz";
}

TEST (TrackEq, FrequencyAndQAreClampedInTheDesignAndTheFilter)
{
    struct Case
    {
        const char* name;
        int type;
        float freq, q;
        double clampedFreq, clampedQ;
    };
    // Frequency is limited to 10 Hz below and 21600 Hz above at this rate, and Q to 0.1 and 20.
    // Values that pass unclamped are written as floats, because 0.707f widened to double differs
    // from 0.707 and the exact comparison of coefficients would fail.
    const Case cases[] = {
        { "5 Hz high-pass", TrackEq::highPass, 5.0f, 0.707f, 10.0f, 0.707f },
        { "5 Hz low shelf", TrackEq::lowShelf, 5.0f, 0.7f, 10.0f, 0.7f },
        { "30 kHz peak", TrackEq::peak, 30000.0f, 1.0f, 21600.0f, 1.0f },
        { "Q 0", TrackEq::peak, 1000.0f, 0.0f, 1000.0, 0.1 },
        { "Q 50", TrackEq::peak, 1000.0f, 50.0f, 1000.0, 20.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (sameCoeffs (BiquadCoeffs::design (c.type, c.freq, 6.0, c.q, rate),
                                 BiquadCoeffs::design (c.type, c.clampedFreq, 6.0, c.clampedQ, rate)))
            << c.name;

        // One EQ gets the raw settings and the other the clamped ones, each with its own state, so
        // equal output shows that the filter path clamps as the design does.
        TrackEq asked, clamped;
        asked.enabled = clamped.enabled = true;
        setBand (asked, 2, c.type, c.freq, 6.0f, c.q);
        setBand (clamped, 2, c.type, (float) c.clampedFreq, 6.0f, (float) c.clampedQ);

        // The settings are floats, so 0.1 and 21600 reach the filter rounded: compare closely.
        const auto in = noise (700, 3);
        auto a = in, b = in;
        TrackEq::State askedState, clampedState;
        run (asked, a, 256, askedState);
        run (clamped, b, 256, clampedState);
        // Guards against a hollow pass: two EQs that both left the audio alone would agree as
        // well.
        float largestChange = 0.0f;
        for (size_t i = 0; i < in.left.size(); ++i)
        {
            ASSERT_NEAR (a.left[i], b.left[i], 1e-5) << c.name << " sample " << i;
            largestChange = std::max (largestChange, std::abs (a.left[i] - in.left[i]));
        }
        EXPECT_GT (largestChange, 1e-3f) << c.name;
    }
}

TEST (TrackEq, GainChangesGlideThirtyPercentPerSubBlock)
{
    TrackEq eq;
    eq.enabled = true;
    // The band starts flat and nothing is processed before the gain is raised, so there is no
    // earlier gain to glide from.
    setBand (eq, 1, TrackEq::peak, 500.0f, 0.0f, 1.0f);
    TrackEq::State state;

    // 0 dB -> +12 dB: the flat band was undesigned, so the first sub-block is already at +12.
    eq.bands[1].gain = 12.0f;
    ReferenceFilter ref;
    auto in = noise (64 * 60, 11);
    {
        auto out = in;
        auto expected = in;
        // Calls of 64 samples advance the glide by one step each, which lets the test follow it
        // sub-block by sub-block.
        eq.process (state, out.left.data(), out.right.data(), 64, rate);
        ref.run (BiquadCoeffs::design (TrackEq::peak, 500.0, 12.0, 1.0, rate), expected.left.data(), 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (out.left[(size_t) i], expected.left[(size_t) i], 1e-6) << "sample " << i;
    }

    // Settle at +12, then lower to +6: after n sub-blocks the band sits at 6 + 6 x 0.7^n dB.
    for (int i = 0; i < 40; ++i)
    {
        auto settle = noise (64, 100 + i);
        eq.process (state, settle.left.data(), settle.right.data(), 64, rate);
    }
    // The reference takes over the left channel's memory of band 1, so both filters enter the
    // glide with the same history and only the coefficients are compared.
    ref = {};
    ref.z1 = state[1].z1[0];
    ref.z2 = state[1].z2[0];

    eq.bands[1].gain = 6.0f;
    for (int n = 1; n <= 12; ++n)
    {
        // The gain moves before the sub-block is filtered, so the first one already runs at 6 + 6
        // x 0.7 = 10.2 dB, the second at 8.94 and the twelfth at about 6.08.
        const double expectedDb = 6.0 + 6.0 * std::pow (0.7, n);
        auto out = noise (64, 500 + n);
        auto expected = out;
        eq.process (state, out.left.data(), out.right.data(), 64, rate);
        ref.run (BiquadCoeffs::design (TrackEq::peak, 500.0, expectedDb, 1.0, rate), expected.left.data(), 64);

        // smoothGain holds the gain in use, while the band's own gain already holds the target.
        EXPECT_NEAR (state[1].smoothGain, expectedDb, 1e-4) << "sub-block " << n;
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (out.left[(size_t) i], expected.left[(size_t) i], 2e-6) << "sub-block " << n << " sample " << i;
    }
}

TEST (TrackEq, BandReturningToZeroIsBypassedAfterItsGlide)
{
    // With another band active, +12 -> 0 dB glides and the band drops out after 20 sub-blocks
    // (12 x 0.7^19 > 0.01 >= 12 x 0.7^20).
    TrackEq eq;
    eq.enabled = true;
    setBand (eq, 1, TrackEq::peak, 500.0f, 12.0f, 1.0f);
    // This second band keeps the EQ active, which is what allows band 1 to glide down instead of
    // stopping at once.
    setBand (eq, 2, TrackEq::peak, 3000.0f, 3.0f, 1.0f);

    TrackEq::State state;
    auto warm = noise (640, 1);
    run (eq, warm, 64, state);
    ASSERT_TRUE (state[1].designed);

    eq.bands[1].gain = 0.0f;
    int glidingSubBlocks = 0;
    for (int n = 1; n <= 30; ++n)
    {
        auto block = noise (64, 40 + n);
        eq.process (state, block.left.data(), block.right.data(), 64, rate);
        // The band is dropped at the start of a sub-block, not at its end. Step 20 brings the gain
        // to about 0.0096 dB and is still filtered; the 21st call finds it within 0.01 dB and
        // clears the band, so 20 are counted.
        if (! state[1].designed)
            break;
        ++glidingSubBlocks;
    }
    EXPECT_EQ (glidingSubBlocks, 20);
    // The filter memory is cleared with the band, so no old signal rings on when the band is
    // raised again.
    EXPECT_EQ (state[1].z1[0], 0.0);

    // When it is the only active band, the EQ stops at once: the next block passes unchanged.
    TrackEq alone;
    alone.enabled = true;
    setBand (alone, 1, TrackEq::peak, 500.0f, 12.0f, 1.0f);
    TrackEq::State aloneState;
    auto boosted = noise (640, 2);
    run (alone, boosted, 64, aloneState);

    // Whether any band is active is judged by the gain that is set, not by the gliding one, so no
    // glide runs here.
    alone.bands[1].gain = 0.0f;
    const auto in = noise (200, 3);
    auto out = in;
    alone.process (aloneState, out.left.data(), out.right.data(), 200, rate);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST (BiquadCoeffs, ResponseAtKnownPoints)
{
    // Peaks and shelves reach their gain where the cookbook says; pass filters are -3 dB at
    // the corner with Q 0.7071; a non-finite denominator is reported as not a number.
    EXPECT_NEAR (BiquadCoeffs::design (TrackEq::peak, 1000.0, 9.0, 2.0, rate).responseDb (1000.0, rate), 9.0, 1e-9);
    // A shelf only approaches its gain away from the corner, so it is read far out, at 15 Hz for a
    // 200 Hz corner, and with a wider tolerance than the peak.
    EXPECT_NEAR (BiquadCoeffs::design (TrackEq::lowShelf, 200.0, -6.0, 0.7, rate).responseDb (15.0, rate), -6.0, 0.05);
    EXPECT_NEAR (BiquadCoeffs::design (TrackEq::highShelf, 2000.0, 4.0, 0.7, rate).responseDb (20000.0, rate), 4.0, 0.1);
    // A Q of 1 / sqrt (2) gives that amplitude at the corner, and 20 x log10 (0.7071) is -3.0103
    // dB.
    EXPECT_NEAR (BiquadCoeffs::design (TrackEq::highPass, 1000.0, 0.0, 0.70710678, rate).responseDb (1000.0, rate),
                 -3.0103, 1e-3);
    EXPECT_NEAR (BiquadCoeffs::design (TrackEq::lowPass, 1000.0, 0.0, 0.70710678, rate).responseDb (1000.0, rate),
                 -3.0103, 1e-3);
    // 24000 Hz is half the sample rate, where this low-pass has a zero. The logarithm would run
    // towards minus infinity, so the response ends at a floor of -180 dB.
    EXPECT_NEAR (BiquadCoeffs::design (TrackEq::lowPass, 1000.0, 0.0, 0.70710678, rate).responseDb (24000.0, rate),
                 -180.0, 1e-6);

    BiquadCoeffs broken;
    broken.a1 = std::numeric_limits<double>::infinity();
    EXPECT_TRUE (std::isnan (broken.responseDb (1000.0, rate)));
}

TEST (TrackEq, ActiveBandsRunSideBySideWithTheSameResultAsOneAfterAnother)
{
    constexpr double rate = 48000.0;
    constexpr int length = 4096 + 37;   // several sub-blocks and a short last one
    juce::Random random (7);

    for (int activeBands = 1; activeBands <= 4; ++activeBands)
    {
        TrackLive live;
        applyRolePreset (live, 1);
        // Switching off the upper bands leaves 1 to 4 in use, so each possible number of parallel
        // bands is tried.
        for (int b = activeBands; b < 4; ++b)
            live.eq.bands[(size_t) b].on = false;

        std::vector<float> left (length), right (length);
        for (int i = 0; i < length; ++i)
        {
            left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
            right[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        }
        // Copied before the EQ runs, since process() overwrites left and right.
        auto refL = left, refR = right;

        TrackEq::State state;
        live.eq.process (state, left.data(), right.data(), length, rate);

        // Reference: each band over the whole signal in turn, stored as float between bands.
        for (int b = 0; b < activeBands; ++b)
        {
            const auto& band = live.eq.bands[(size_t) b];
            // One design per band is enough for the whole signal: the state is fresh, so each band
            // starts at its set gain and nothing glides.
            const auto c = BiquadCoeffs::design (band.type.load(), band.freq.load(), band.gain.load(), band.q.load(), rate);
            for (auto* channel : { &refL, &refR })
            {
                double z1 = 0.0, z2 = 0.0;
                for (auto& x : *channel)
                {
                    const double in = x;
                    const double y = c.b0 * in + z1;
                    z1 = c.b1 * in - c.a1 * y + z2;
                    z2 = c.b2 * in - c.a2 * y;
                    // The rounding to float is part of the expected result. Carrying the double on
                    // to the next band would change the last bits and break the exact comparison.
                    x = (float) y;
                }
            }
        }

        int differences = 0;
        for (int i = 0; i < length; ++i)
            differences += (left[(size_t) i] != refL[(size_t) i]) + (right[(size_t) i] != refR[(size_t) i]);
        // Only the left channel is searched, so -1 beside a nonzero count means that the
        // differences are all in the right one.
        int first = -1;
        for (int i = 0; i < length && first < 0; ++i)
            if (left[(size_t) i] != refL[(size_t) i]) first = i;
        EXPECT_EQ (differences, 0) << activeBands << " active bands, first at " << first;
    }
}

// Strips run side by side give each strip exactly what it gets alone, in the AVX-512 form
// (where the processor has it) and the SSE2 one: different presets, a strip with fewer
// bands, a flat one, a gain that glides, a group of five (four and one) and one of three.
TEST (TrackEq, StripsSideBySideGiveWhatEachGetsAlone)
{
    constexpr int length = 3000 + 21;   // whole sub-blocks and a short last one
    constexpr int strips = 5;
    std::array<TrackLive, strips> lives;
    for (int k = 0; k < strips; ++k)
    {
        // The strips get presets 1, 2, 3, 4 and 1 again.
        applyRolePreset (lives[(size_t) k], k % 4 + 1);
        lives[(size_t) k].eq.enabled = true;
    }
    lives[1].eq.bands[3].on = false;
    lives[2].eq.bands[0].on = false;
    lives[2].eq.bands[2].on = false;
    for (auto& band : lives[3].eq.bands)
    {
        // The type has to be changed too, because a pass filter stays active at 0 dB and the strip
        // would not be flat.
        band.type = TrackEq::peak;
        band.gain = 0.0f;
    }

    // Holds the output of the wide form, which is why true comes first in the loop: the SSE2 pass
    // is compared with it.
    std::array<Stereo, strips> firstForm;
    for (const bool wide : { true, false })
    {
        // Groups of four split the strips into 0 to 3 and 4 alone; groups of three split them into
        // 0 to 2 and 3 to 4.
        for (const int groupOf : { 4, 3 })
        {
            TrackEq::allowWideVectors (wide);
            std::array<Stereo, strips> alone, together;
            // Fresh states for each combination, so no glide or filter memory carries over from
            // the previous one.
            std::array<TrackEq::State, strips> aloneStates, togetherStates;
            for (int k = 0; k < strips; ++k)
                alone[(size_t) k] = together[(size_t) k] = noise (length, 11 + k);

            for (int pos = 0, block = 0; pos < length; ++block)
            {
                // The lengths alternate between 700 and 129 and end with 534, so blocks also stop
                // in the middle of a sub-block.
                const int n = std::min (block % 2 == 0 ? 700 : 129, length - pos);
                // Set once per block before either way of processing runs, so both see the same
                // target. It drops from +9 to -6 dB at the third block.
                lives[0].eq.bands[1].gain = block < 2 ? 9.0f : -6.0f;   // glides across the next blocks

                for (int k = 0; k < strips; ++k)
                {
                    auto& s = alone[(size_t) k];
                    lives[(size_t) k].eq.process (aloneStates[(size_t) k], s.left.data() + pos, s.right.data() + pos, n, rate);
                }
                for (int first = 0; first < strips; first += groupOf)
                {
                    // Rebuilt for each block because the sample pointers move on with pos. Each
                    // entry brings its own EQ and state, while the length and rate are shared by
                    // the group.
                    std::vector<TrackEq::Strip> group;
                    for (int k = first; k < std::min (strips, first + groupOf); ++k)
                        group.push_back ({ &lives[(size_t) k].eq, &togetherStates[(size_t) k],
                                           together[(size_t) k].left.data() + pos, together[(size_t) k].right.data() + pos });
                    TrackEq::processGroup (group.data(), (int) group.size(), n, rate);
                }
                pos += n;
            }

            for (int k = 0; k < strips; ++k)
            {
                const auto where = juce::String (wide ? "wide" : "SSE2") + ", groups of " + juce::String (groupOf)
                                   + ", strip " + juce::String (k);
                EXPECT_TRUE (together[(size_t) k].left == alone[(size_t) k].left) << where;
                EXPECT_TRUE (together[(size_t) k].right == alone[(size_t) k].right) << where;
                // Strip 3 is flat and must pass its input unchanged; for the others, equal results
                // would prove little if the EQ had done nothing.
                if (k != 3)
                    EXPECT_TRUE (alone[(size_t) k].left != noise (length, 11 + k).left) << where << ": the EQ worked";
                if (wide)
                    firstForm[(size_t) k] = alone[(size_t) k];
                EXPECT_TRUE (alone[(size_t) k].left == firstForm[(size_t) k].left
                             && alone[(size_t) k].right == firstForm[(size_t) k].right)
                    << where << ": both forms give the same samples";
            }
        }
    }
    // The setting belongs to the class and not to one EQ, so it is put back for whatever runs
    // later in the same process.
    TrackEq::allowWideVectors (true);
}
