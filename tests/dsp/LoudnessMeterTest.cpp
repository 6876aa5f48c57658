#include "dsp/LoudnessMeter.h"
#include "dsp/LoudnessTestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using vesk::test::feed;
using vesk::test::noise;
using vesk::test::silence;
using vesk::test::sine;
using vesk::test::Stereo;

namespace
{
struct Readings
{
    float momentary, shortTerm, integrated, range, samplePeak, truePeak, speechShare;

    bool operator== (const Readings& o) const
    {
        return momentary == o.momentary && shortTerm == o.shortTerm && integrated == o.integrated
            && range == o.range && samplePeak == o.samplePeak && truePeak == o.truePeak
            && speechShare == o.speechShare;
    }
};

Readings read (const Loudness::Meter& m)
{
    return { m.momentary.load(), m.shortTerm.load(), m.integrated.load(), m.loudnessRange.load(),
             m.samplePeak.load(), m.truePeak.load(), m.speechShare.load() };
}

void expectCleared (const Loudness::Meter& m, const std::string& where)
{
    const auto r = read (m);
    EXPECT_EQ (r.momentary, -100.0f) << where;
    EXPECT_EQ (r.shortTerm, -100.0f) << where;
    EXPECT_EQ (r.integrated, -100.0f) << where;
    EXPECT_EQ (r.range, 0.0f) << where;
}
} // namespace

TEST (LoudnessMeter, SilenceGivesTheFloorAndNoReadingComesBefore400ms)
{
    Loudness::Meter meter;
    meter.prepare (48000.0);
    feed (meter, silence (48000.0, 5.0), 512);
    expectCleared (meter, "silence");
    EXPECT_EQ (meter.samplePeak.load(), 0.0f);
    EXPECT_EQ (meter.truePeak.load(), 0.0f);
}

// 997 Hz at peak 0.1 on both sides is -20 LUFS; the reading appears exactly when four
// blocks of a tenth of the rate have been fed, whatever the call sizes.
TEST (LoudnessMeter, CalibrationToneReadsMinus20AfterFourBlocks)
{
    struct Case { double rate; int blockLength; int callSize; };
    const Case cases[] = { { 48000.0, 4800, 480 }, { 44100.0, 4410, 333 }, { 96000.0, 9600, 4096 },
                           { 32000.0, 3200, 1 } };

    for (const auto& c : cases)
    {
        const auto where = "rate " + std::to_string (c.rate);
        Loudness::Meter meter;
        meter.prepare (c.rate);
        EXPECT_EQ (meter.getBlockLength(), c.blockLength) << where;

        const auto tone = sine (c.rate, 997.0, 0.5, 0.1, 0.1);
        const auto fourBlocks = (size_t) (4 * c.blockLength);
        feed (meter, tone, c.callSize, 0, fourBlocks - 1);
        expectCleared (meter, where + " one sample short of 400 ms");

        feed (meter, tone, c.callSize, fourBlocks - 1, fourBlocks);
        EXPECT_NEAR (meter.momentary.load(), -20.0, 0.1) << where;
        EXPECT_NEAR (meter.shortTerm.load(), -20.0, 0.1) << where;
        EXPECT_NEAR (meter.integrated.load(), -20.0, 0.1) << where;
        EXPECT_NEAR (meter.samplePeak.load(), 0.1, 1.0e-4) << where;
    }
}

TEST (LoudnessMeter, BlockLengthIsATenthOfTheRateRoundedHalfAwayAndAtLeastOne)
{
    struct Case { double rate; int blockLength; };
    const Case cases[] = { { 25.0, 3 }, { 15.0, 2 }, { 5.0, 1 }, { 4.0, 1 }, { 0.0, 1 }, { -48000.0, 1 },
                           { 192000.0, 19200 }, { 88200.0, 8820 } };
    for (const auto& c : cases)
    {
        Loudness::Meter meter;
        meter.prepare (c.rate);
        EXPECT_EQ (meter.getBlockLength(), c.blockLength) << "rate " << c.rate;

        // Tiny and meaningless rates must still measure without faults.
        Stereo s;
        for (int i = 0; i < 20000; ++i)
            s.left.push_back (i % 2 == 0 ? 0.5f : -0.5f);
        s.right = s.left;
        feed (meter, s, 7);
        EXPECT_EQ (meter.samplePeak.load(), 0.5f) << "rate " << c.rate;
        EXPECT_FALSE (std::isnan (meter.momentary.load())) << "rate " << c.rate;
        EXPECT_FALSE (std::isnan (meter.integrated.load())) << "rate " << c.rate;
    }
}

// Below about 6.8 kHz the speech low-pass corner, and below about 3.4 kHz the
// K-weighting shelf corner, lie above half the rate; the meter must stay stable there.
TEST (LoudnessMeter, LowRatesStayStable)
{
    for (double rate : { 8000.0, 6000.0, 2500.0 })
    {
        const auto where = "rate " + std::to_string (rate);
        Loudness::Meter meter;
        meter.setSpeechOnly (true);
        meter.prepare (rate);
        feed (meter, sine (rate, 1000.0, 20.0, 0.1, 0.1), 256);

        EXPECT_NEAR (meter.integrated.load(), -20.0, 1.0) << where;
        EXPECT_NEAR (meter.shortTerm.load(), -20.0, 1.0) << where;
        EXPECT_GT (meter.speechShare.load(), 0.99f) << where;
    }
}

// A block is counted only when its momentary loudness lies strictly above -70 LUFS.
TEST (LoudnessMeter, AbsoluteGateAtMinus70)
{
    Loudness::Meter reference;
    reference.prepare (48000.0);
    feed (reference, sine (48000.0, 997.0, 1.0, 0.1, 0.1), 480);
    const double toneLufs = reference.momentary.load();

    struct Case { double lufs; bool counted; };
    for (const auto& c : { Case { -70.05, false }, Case { -69.95, true } })
    {
        const auto where = "at " + std::to_string (c.lufs);
        const double gain = 0.1 * std::pow (10.0, (c.lufs - toneLufs) / 20.0);
        Loudness::Meter meter;
        meter.prepare (48000.0);
        feed (meter, sine (48000.0, 997.0, 4.0, gain, gain), 480);

        EXPECT_NEAR (meter.momentary.load(), c.lufs, 0.02) << where;
        if (c.counted)
            EXPECT_NEAR (meter.integrated.load(), -69.95, 0.06) << where;
        else
            EXPECT_EQ (meter.integrated.load(), -100.0f) << where;
        EXPECT_EQ (meter.loudnessRange.load(), 0.0f) << where;
    }
}

TEST (LoudnessMeter, SpeechGateCountsTheToneAndLeavesTheNoiseOut)
{
    const double rate = 48000.0;
    const auto tone = sine (rate, 1000.0, 6.0, 0.05, 0.05);
    auto both = tone;
    both.append (noise (rate, 6.0, 0.25, 17));

    Loudness::Meter toneAlone, gated, ungated;
    for (auto* m : { &toneAlone, &gated, &ungated })
        m->prepare (rate);
    gated.setSpeechOnly (true);

    feed (toneAlone, tone, 480);
    feed (gated, both, 480);
    feed (ungated, both, 480);

    const double reference = toneAlone.integrated.load();
    EXPECT_NEAR (reference, -26.0, 0.1);
    EXPECT_NEAR (gated.integrated.load(), reference, 0.6);
    EXPECT_GT (ungated.integrated.load(), reference + 3.0);
    EXPECT_GE (gated.speechShare.load(), 0.35f);
    EXPECT_LE (gated.speechShare.load(), 0.65f);
    EXPECT_EQ (ungated.speechShare.load(), 0.0f);
}

// At fs/4 with samples of +-0.7071 the waveform peaks at 1.0 between the samples; the
// oversampling finds it within its pass-band ripple, the same however the signal is cut
// into calls.
TEST (LoudnessMeter, SampleAndTruePeakOfAQuarterRateSine)
{
    const double rate = 48000.0;
    const auto s = sine (rate, rate / 4.0, 1.0, 1.0, 1.0, juce::MathConstants<double>::pi / 4.0);
    float whole = 0.0f;
    for (int callSize : { (int) s.size(), 1, 3, 480, 1000 })
    {
        Loudness::Meter meter;
        meter.prepare (rate);
        feed (meter, s, callSize);
        EXPECT_NEAR (meter.samplePeak.load(), 0.7071, 1.0e-4) << "calls of " << callSize;
        EXPECT_NEAR (20.0 * std::log10 (meter.truePeak.load()), 0.0, 0.3) << "calls of " << callSize;
        if (whole == 0.0f)
            whole = meter.truePeak.load();
        EXPECT_NEAR (meter.truePeak.load(), whole, 1.0e-6) << "calls of " << callSize;
    }
}

// A quarter-rate burst whose samples stay at 0.3536 while its waveform reaches 0.5, cut
// into two calls at an odd sample: the peaks between the samples of both calls count, the
// reading holds after the signal drops, and a last loud sample whose oversampled
// neighbours never come still counts as its own sample peak.
TEST (LoudnessMeter, TruePeakFindsOvershootAcrossCallsAndHolds)
{
    Loudness::Meter meter;
    meter.prepare (48000.0);
    const auto burst = sine (48000.0, 12000.0, 0.005, 0.5, 0.5, juce::MathConstants<double>::pi / 4.0);
    const auto quiet = sine (48000.0, 100.0, 1.0, 0.01, 0.01);
    feed (meter, burst, 101);
    feed (meter, quiet, 480);
    EXPECT_NEAR (meter.samplePeak.load(), 0.3536, 1.0e-4);
    const float overshoot = meter.truePeak.load();
    EXPECT_NEAR (20.0 * std::log10 (overshoot), 20.0 * std::log10 (0.5), 0.3);

    feed (meter, quiet, 480);
    EXPECT_FLOAT_EQ (meter.truePeak.load(), overshoot);

    Loudness::Meter last;
    last.prepare (48000.0);
    const float spike[] = { 0.0f, 0.0f, 0.9f };
    last.process (spike, spike, 3);
    EXPECT_FLOAT_EQ (last.truePeak.load(), 0.9f);
}

TEST (LoudnessMeter, ResetRequestedFromAnotherThreadAppliesAtTheNextCall)
{
    const double rate = 48000.0;
    Loudness::Meter meter;
    meter.prepare (rate);
    feed (meter, sine (rate, 997.0, 2.0, 0.8, 0.8), 480);
    const auto before = read (meter);
    ASSERT_GT (before.integrated, -10.0f);

    std::thread ([&meter] { meter.requestReset(); }).join();
    EXPECT_TRUE (read (meter) == before) << "nothing changes until the next call";

    const auto quiet = sine (rate, 997.0, 1.0, 0.1, 0.1);
    feed (meter, quiet, 480, 0, 480);
    EXPECT_FALSE (meter.isResetPending());
    expectCleared (meter, "right after the reset");
    EXPECT_NEAR (meter.samplePeak.load(), 0.1, 1.0e-3) << "the held peak was cleared";
    EXPECT_LT (meter.truePeak.load(), 0.11f);

    feed (meter, quiet, 480, 480, 4 * 4800 - 1);
    expectCleared (meter, "before 400 ms after the reset");
    feed (meter, quiet, 480, 4 * 4800 - 1, 4 * 4800);
    EXPECT_NEAR (meter.integrated.load(), -20.0, 0.1);
}

// After a reset the meter measures exactly like a fresh one: every history, histogram,
// filter state and counter is cleared, while the design and the speech mode stay.
TEST (LoudnessMeter, ResetMeasuresLikeAFreshMeter)
{
    const double rate = 44100.0;
    auto program = noise (rate, 4.05, 0.3, 3);
    program.append (sine (rate, 440.0, 8.0, 0.2, 0.05));
    auto speechy = sine (rate, 800.0, 5.0, 0.1, 0.1);
    speechy.append (noise (rate, 6.0, 0.1, 5)).append (silence (rate, 1.0)).append (sine (rate, 1200.0, 4.0, 0.3, 0.3));

    Loudness::Meter used, fresh;
    used.setSpeechOnly (true);
    fresh.setSpeechOnly (true);
    used.prepare (rate);
    fresh.prepare (rate);

    feed (used, program, 1000);
    used.requestReset();
    feed (used, speechy, 1000);
    feed (fresh, speechy, 1000);

    EXPECT_TRUE (used.isSpeechOnly());
    const auto a = read (used), b = read (fresh);
    EXPECT_TRUE (a == b) << "integrated " << a.integrated << " / " << b.integrated << ", range " << a.range
                         << " / " << b.range << ", share " << a.speechShare << " / " << b.speechShare
                         << ", true peak " << a.truePeak << " / " << b.truePeak;
    EXPECT_GT (a.speechShare, 0.0f);
    EXPECT_LT (a.speechShare, 1.0f);
    EXPECT_GT (a.range, 0.0f);
}

TEST (LoudnessMeter, LoudnessRangeOfATenLuStep)
{
    const double rate = 48000.0;
    auto step = sine (rate, 997.0, 20.0, 0.1, 0.1);
    step.append (sine (rate, 997.0, 20.0, 0.1 / std::sqrt (10.0), 0.1 / std::sqrt (10.0)));

    Loudness::Meter meter;
    meter.prepare (rate);
    feed (meter, step, 4800, 0, vesk::test::framesFor (rate, 2.9));
    EXPECT_EQ (meter.loudnessRange.load(), 0.0f) << "no range before 3 s";
    feed (meter, step, 4800, vesk::test::framesFor (rate, 2.9));
    EXPECT_NEAR (meter.loudnessRange.load(), 10.0, 1.0);

    Loudness::Meter steady;
    steady.prepare (rate);
    feed (steady, sine (rate, 997.0, 20.0, 0.1, 0.1), 4800);
    EXPECT_LT (steady.loudnessRange.load(), 0.2f);
}

// A plug-in or a damaged file can hand the meter NaN or an infinity. Such samples count as
// silence: every reading, peaks included, equals that of the signal with zeros there, and
// one NaN no longer holds the integrated loudness at the level it had.
TEST (LoudnessMeter, NonFiniteSamplesCountAsSilence)
{
    const double rate = 48000.0;
    auto program = sine (rate, 997.0, 3.0, 0.1, 0.1);
    program.append (sine (rate, 997.0, 12.0, 0.03, 0.03));
    auto clean = program;

    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };
    const size_t at[] = { 100, 48000 * 3 + 7, 48000 * 3 + 8, 48000 * 9 };
    for (size_t k = 0; k < std::size (at); ++k)
    {
        program.left[at[k]] = specials[k % 3];
        program.right[at[k] + 1] = specials[(k + 1) % 3];
        clean.left[at[k]] = 0.0f;
        clean.right[at[k] + 1] = 0.0f;
    }

    for (int blockSize : { 512, 4800, 1 << 16 })
    {
        Loudness::Meter meter, reference;
        meter.prepare (rate);
        reference.prepare (rate);
        feed (meter, program, blockSize);
        feed (reference, clean, blockSize);

        const auto a = read (meter), b = read (reference);
        EXPECT_TRUE (a == b) << blockSize << ": integrated " << a.integrated << " / " << b.integrated
                             << ", true peak " << a.truePeak << " / " << b.truePeak;
        EXPECT_NEAR (a.integrated, -25.6f, 0.3f) << blockSize << ": the quieter part pulls it down";
        EXPECT_TRUE (std::isfinite (a.samplePeak) && std::isfinite (a.truePeak)) << blockSize;
    }

    // Nothing but non-finite samples reads as silence.
    Loudness::Meter meter;
    meter.prepare (rate);
    Stereo junk;
    junk.left.assign (48000 * 2, std::numeric_limits<float>::quiet_NaN());
    junk.right.assign (48000 * 2, std::numeric_limits<float>::infinity());
    feed (meter, junk, 1000);
    expectCleared (meter, "non-finite only");
    EXPECT_EQ (meter.samplePeak.load(), 0.0f);
    EXPECT_EQ (meter.truePeak.load(), 0.0f);
}
