// The eight kinds' signal processing, judged by the samples that come out: tones and
// their settled level, impulses and where their repeats land, signals that must pass
// untouched, meters.

#include "BuiltinFxFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace vesk;
using namespace vesk::test;
using Kind = BuiltinFx::Kind;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

// tone and impulse fill both channels alike; leftImpulse leaves the right one silent, so anything
// heard there must have crossed over.
enum class Input { tone, impulse, leftImpulse };

enum class Measure
{
    peak,        // largest absolute value over [from, to)
    amplitude,   // the sine's amplitude (RMS x sqrt 2) over [from, to): no sampling loss at high frequencies
    gainDb,      // that amplitude against the input's, in dB
    position,    // the index of the largest absolute value in [from, to)
    sample       // the value at from
};

// The range is half open. Measure::sample reads from alone, which is why those checks give 0 as
// their to.
struct Check
{
    int channel;
    int from, to;
    Measure measure;
    double lo, hi;   // the measure must lie within [lo, hi]
};

// A range for one entry of the effect's gainReduction, in dB of reduction, read after the last
// block.
struct Meter
{
    int index;
    double lo, hi;
};

// The tables below fill this by position, so the order of the members matters. The last three have
// defaults and can be left out, but giving a rate means giving meters first, if only as {}.
struct Case
{
    const char* name;
    Kind kind;
    FxSettings settings;
    Input input;
    double frequency;   // tone
    float level;        // tone amplitude or impulse height
    int at;             // impulse position
    int length;
    std::vector<Check> checks;
    std::vector<Meter> meters = {};
    double rate = 48000.0;
    // As long as the usual one-second input, which then goes through in a single block.
    int block = 48000;
};

// Builds a stereo input that is silent apart from the chosen signal. An impulse needs at to lie
// inside the length.
juce::AudioBuffer<float> inputOf (const Case& c)
{
    juce::AudioBuffer<float> b (2, c.length);
    b.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        if (c.input == Input::tone)
            for (int i = 0; i < c.length; ++i)
                b.setSample (ch, i, c.level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.frequency * i / c.rate));
        else if (c.input == Input::impulse || ch == 0)
            b.setSample (ch, c.at, c.level);
    }
    return b;
}

// Reduces one channel to the number that the check's limits apply to. inputLevel matters for
// gainDb alone.
double measure (const juce::AudioBuffer<float>& out, const Check& k, float inputLevel)
{
    const float* x = out.getReadPointer (k.channel);
    switch (k.measure)
    {
        case Measure::sample:
            return x[k.from];
        case Measure::peak:
        case Measure::position:
        {
            // The strict comparison keeps the earliest of equal peaks, and a silent range answers
            // with from itself. A missing repeat in [11000, 13000) thus gives 11000, outside the
            // expected 11999 to 12001.
            int where = k.from;
            for (int i = k.from; i < k.to; ++i)
                if (std::abs (x[i]) > std::abs (x[where]))
                    where = i;
            return k.measure == Measure::peak ? std::abs (x[where]) : where;
        }
        case Measure::amplitude:
        case Measure::gainDb:
        {
            double sum = 0.0;
            for (int i = k.from; i < k.to; ++i)
                sum += (double) x[i] * x[i];
            // A sine's mean square is half its squared amplitude: for 0.5 over 24000 samples the
            // sum is 3000, 2 x 3000 / 24000 is 0.25, and the root is 0.5. The 1e-12 in the decibel
            // form keeps the logarithm finite, so silence reads -240 dB.
            const double amplitude = std::sqrt (2.0 * sum / (k.to - k.from));
            return k.measure == Measure::amplitude ? amplitude : 20.0 * std::log10 (amplitude / inputLevel + 1e-12);
        }
    }
    return 0.0;
}

// Each case gets an effect of its own, so no tail or detector level carries over. The input is
// processed in place, and a failing check does not stop the ones after it.
void run (const std::vector<Case>& cases)
{
    for (auto& c : cases)
    {
        auto fx = makeFx (c.kind, c.settings, c.rate);
        auto out = inputOf (c);
        processInBlocks (*fx, out, c.block);

        for (auto& k : c.checks)
        {
            const double v = measure (out, k, c.level);
            // Written as two comparisons that must both hold, so a NaN in the output fails the
            // check.
            EXPECT_TRUE (v >= k.lo && v <= k.hi) << c.name << ": channel " << k.channel << " [" << k.from << ", "
                                                 << k.to << ") gives " << v << ", expected " << k.lo << " .. " << k.hi;
        }
        for (auto& m : c.meters)
        {
            // Shows the state at the end of the signal, when the effect has settled.
            const double v = fx->gainReduction[m.index].load();
            EXPECT_TRUE (v >= m.lo && v <= m.hi)
                << c.name << ": meter " << m.index << " reads " << v << ", expected " << m.lo << " .. " << m.hi;
        }
    }
}

// The settled half of a one-second tone at 48 kHz, left channel.
Check settledPeak (double lo, double hi)
{
    return { 0, 24000, 48000, Measure::peak, lo, hi };
}

Check settledAmplitude (double lo, double hi)
{
    return { 0, 24000, 48000, Measure::amplitude, lo, hi };
}

// The length is a parameter for the 44.1 kHz cases, where one second is 44100 samples and the
// settled half runs from 22050.
Check settledGain (double lo, double hi, int length = 48000)
{
    return { 0, length / 2, length, Measure::gainDb, lo, hi };
}
} // namespace

TEST (BuiltinFxDsp, TonesSettleAtTheirLevels)
{
    const FxSettings band { { "hp", 300.0f }, { "lp", 4000.0f } };
    // The 0.3 tone is about -10.5 dB, far above the threshold. At 8 kHz it must lose at least 6
    // dB, to 0.15 or less, with the meter no higher than the 12 dB allowed by max. At 200 Hz, well
    // below freq, it must pass.
    const FxSettings deesser { { "freq", 5000.0f }, { "thr", -30.0f }, { "max", 12.0f } };
    // The quiet tone's 0.001 is -60 dB, 10 dB under the threshold, so the gate closes by up to its
    // 40 dB range. That would leave 0.00001, well inside the limit of 0.0002.
    const FxSettings gate { { "thr", -50.0f }, { "range", 40.0f }, { "att", 1.0f }, { "rel", 50.0f } };
    // Mid and high have ratio 1 and cannot compress, so any reduction is the low band's. Reckoned
    // on its peak, a 0.5 tone at -6 dB is 24 dB over the threshold; a ratio of 10 keeps 2.4 dB of
    // that and takes off 21.6, inside the 5 to 30 asked of the meter.
    const FxSettings lowOnly { { "lowThr", -30.0f }, { "lowRatio", 10.0f }, { "midRatio", 1.0f }, { "highRatio", 1.0f } };
    // A drive of 20 dB multiplies by 10, so the 0.1 tone reaches 1.0, and tanh (1.0) = 0.762 lies
    // in the expected 0.75 to 0.77. The single sample of 1.0 reaches 10, where tanh is 1 to within
    // 1e-8.
    const FxSettings hot { { "drive", 20.0f }, { "tone", 20000.0f }, { "mix", 100.0f }, { "out", 0.0f } };

    // The filter limits fit fourth-order Butterworth slopes: 3.01 dB down at the cut-off, and 10
    // log10 (1 + 2^8) = 24.1 dB down an octave beyond it. The low-pass at 19400 Hz is tried at
    // 44.1 kHz, close to the 22050 Hz limit, where a wrongly placed cut-off would show clearly.
    // Settings that a case does not name keep the effect's defaults.
    run ({
        { "filter 300-4000, 50 Hz", Kind::filter, band, Input::tone, 50, 0.8f, 0, 48000, { settledPeak (0, 0.05) } },
        { "filter 300-4000, 1 kHz", Kind::filter, band, Input::tone, 1000, 0.8f, 0, 48000, { settledPeak (0.72, 0.8) } },
        { "filter 300-4000, 12 kHz", Kind::filter, band, Input::tone, 12000, 0.8f, 0, 48000, { settledPeak (0, 0.1) } },
        { "filter at 44.1 kHz, lp 19400 at its cut-off", Kind::filter, { { "lp", 19400.0f } }, Input::tone, 19400, 0.5f, 0,
          44100, { settledGain (-3.3, -2.7, 44100) }, {}, 44100.0, 44100 },
        { "filter at 44.1 kHz, lp 19400 an octave lower", Kind::filter, { { "lp", 19400.0f } }, Input::tone, 9700, 0.5f, 0,
          44100, { settledGain (-0.1, 0.1, 44100) }, {}, 44100.0, 44100 },
        { "filter hp 1000, one octave below", Kind::filter, { { "hp", 1000.0f } }, Input::tone, 500, 0.5f, 0, 48000,
          { settledGain (-24.5, -23.5) } },

        { "de-esser, 8 kHz", Kind::deesser, deesser, Input::tone, 8000, 0.3f, 0, 48000, { settledPeak (0, 0.15) },
          { { 0, 0.5, 12.0 } } },
        { "de-esser, 200 Hz", Kind::deesser, deesser, Input::tone, 200, 0.3f, 0, 48000, { settledPeak (0.29, 0.31) },
          { { 0, 0.0, 0.01 } } },

        { "gate, -60 dB tone", Kind::gate, gate, Input::tone, 300, 0.001f, 0, 48000, { settledPeak (0, 0.0002) },
          { { 0, 30.0, 40.01 } } },
        { "gate, loud tone", Kind::gate, gate, Input::tone, 300, 0.5f, 0, 48000, { settledPeak (0.49, 0.5) },
          { { 0, 0.0, 0.01 } } },
        { "gate, range 80 closes to silence", Kind::gate, { { "range", 80.0f }, { "rel", 5.0f } }, Input::tone, 300, 0.001f,
          0, 48000, { settledPeak (0, 1e-6) } },

        { "multiband, 100 Hz compressed", Kind::multiband, lowOnly, Input::tone, 100, 0.5f, 0, 48000,
          { settledAmplitude (0, 0.2) }, { { 0, 5.0, 30.0 } } },
        { "multiband, 8 kHz untouched", Kind::multiband, lowOnly, Input::tone, 8000, 0.5f, 0, 48000,
          { settledAmplitude (0.47, 0.51) }, { { 2, 0.0, 0.5 } } },
        { "multiband, out +6 dB", Kind::multiband, { { "lowRatio", 1.0f }, { "midRatio", 1.0f }, { "highRatio", 1.0f },
          { "out", 6.0f } }, Input::tone, 1000, 0.25f, 0, 48000, { settledGain (5.8, 6.2) } },

        { "saturation drive 20, 200 Hz at 0.1", Kind::saturator, hot, Input::tone, 200, 0.1f, 0, 48000,
          { settledPeak (0.75, 0.77) } },
        { "saturation drive 20, a sample of 1.0", Kind::saturator, hot, Input::impulse, 0, 1.0f, 100, 200,
          { { 0, 100, 0, Measure::sample, 0.999999, 1.000001 }, { 1, 100, 0, Measure::sample, 0.999999, 1.000001 } } },
        { "saturation, tone 2000 on 12 kHz", Kind::saturator, { { "drive", 0.0f }, { "tone", 2000.0f } }, Input::tone,
          12000, 0.01f, 0, 48000, { settledPeak (0, 0.001) } },
    });
}

TEST (BuiltinFxDsp, MultibandSumsFlatAndKeepsItsUpperCrossoverAboveTheLower)
{
    // With ratio 1 in each band nothing is compressed, so a deviation can only come from splitting
    // the bands and adding them again.
    const FxSettings unity { { "lowRatio", 1.0f }, { "midRatio", 1.0f }, { "highRatio", 1.0f } };
    std::vector<Case> cases;
    // The frequencies run from the lows to the highs, so a dip where two bands meet would show as
    // well as an error inside one.
    for (double f : { 60.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 3000.0, 5000.0, 8000.0 })
        cases.push_back ({ "ratios 1, gains 0", Kind::multiband, unity, Input::tone, f, 0.5f, 0, 48000,
                           { settledGain (-0.5, 0.5) } });

    // With the high band 12 dB down, the Linkwitz-Riley halves meet at the upper crossover:
    // 20 log10 (0.5 + 0.5 x 0.251) = -4.07 dB there.
    const FxSettings highDown { { "lowRatio", 1.0f }, { "midRatio", 1.0f }, { "highRatio", 1.0f }, { "highGain", -12.0f } };
    // Copies the settings with the lowered high band and adds the two crossovers, leaving highDown
    // itself unchanged.
    auto withCrossovers = [&] (float xo1, float xo2) {
        auto s = highDown;
        s.push_back ({ "xo1", xo1 });
        s.push_back ({ "xo2", xo2 });
        return s;
    };
    // The tone sits exactly on xo2, so the -4.07 dB worked out above must appear, within about a
    // quarter of a decibel.
    cases.push_back ({ "upper crossover at xo2", Kind::multiband, withCrossovers (200, 3000), Input::tone, 3000, 0.5f, 0,
                       48000, { settledGain (-4.3, -3.85) } });
    // Asked for 1000 and 1000, the effect must move the upper crossover to 1.5 x 1000 = 1500 Hz,
    // where the same -4.07 dB is expected.
    cases.push_back ({ "xo2 below 1.5 x xo1 sits at 1.5 x xo1", Kind::multiband, withCrossovers (1000, 1000), Input::tone,
                       1500, 0.5f, 0, 48000, { settledGain (-4.3, -3.85) } });
    // If the crossover had stayed at 1000 Hz this tone would lose 4.07 dB too; the limit of -2.5
    // rules that out.
    cases.push_back ({ "... and not at xo2", Kind::multiband, withCrossovers (1000, 1000), Input::tone, 1000, 0.5f, 0,
                       48000, { settledGain (-2.5, 0.0) } });
    run (cases);
}

TEST (BuiltinFxDsp, ImpulsesRepeatAndDecayWhereTheyShould)
{
    const FxSettings echo { { "time", 250.0f }, { "fb", 35.0f }, { "mix", 30.0f } };
    // The repeats change sides: a left impulse must come back left at 12000, right at 24000 and
    // left again at 36000, with silence in between on each side.
    auto pingPong = echo;
    pingPong.push_back ({ "pingpong", 1.0f });
    // 96000 samples are two seconds at 48 kHz, enough for the 1500 ms repeat at 72000 and for
    // three repeats of 250 ms.
    const int second = 96000;

    // Times turn into positions at 48 samples a millisecond: 250 ms is 12000 and 1 ms is 48. The
    // dry impulse keeps its full height whatever the mix, and the first repeat has the mix's 0.3.
    // The third would be 0.3 x 0.35 x 0.35 = 0.037 without damping, so its limit of 0.03 needs the
    // damping to work. The reverb impulse goes in at 2400; its tail is looked for between 0.1 s
    // and 0.45 s after that.
    run ({
        { "delay 250 ms", Kind::delay, echo, Input::impulse, 0, 1.0f, 0, second,
          { { 0, 0, 0, Measure::sample, 0.999999, 1.000001 },
            { 0, 1, 11990, Measure::peak, 0, 1e-9 },
            { 0, 11000, 13000, Measure::position, 11999, 12001 },
            { 0, 11990, 12010, Measure::peak, 0.297, 0.303 },
            { 0, 23000, 25000, Measure::position, 23998, 24002 },
            { 0, 23990, 24010, Measure::peak, 0.01, 0.1 },      // 0.3 x 0.35, less the damping
            { 0, 35990, 36010, Measure::peak, 0.001, 0.03 },
            { 1, 11990, 12010, Measure::peak, 0.297, 0.303 } },
          {}, 48000.0, 512 },
        { "ping-pong, left only", Kind::delay, pingPong, Input::leftImpulse, 0, 1.0f, 0, second,
          { { 0, 11990, 12010, Measure::peak, 0.1, 0.3 },
            { 1, 1, 23990, Measure::peak, 0, 1e-9 },
            { 1, 23990, 24010, Measure::peak, 0.01, 0.1 },
            { 0, 12010, 35990, Measure::peak, 0, 1e-9 },
            { 0, 35990, 36010, Measure::peak, 0.001, 0.05 } },
          {}, 48000.0, 512 },
        { "delay 1500 ms", Kind::delay, { { "time", 1500.0f } }, Input::impulse, 0, 1.0f, 0, second,
          { { 0, 1, 71990, Measure::peak, 0, 1e-9 }, { 0, 60000, 80000, Measure::position, 71999, 72001 } },
          {}, 48000.0, 2048 },
        { "delay 1 ms", Kind::delay, { { "time", 1.0f } }, Input::impulse, 0, 1.0f, 0, 2000,
          { { 0, 1, 47, Measure::peak, 0, 1e-9 }, { 0, 1, 60, Measure::position, 47, 49 } }, {}, 48000.0, 512 },
        { "delay, dry at full level", Kind::delay, { { "mix", 0.0f } }, Input::impulse, 0, 0.7f, 5, 20000,
          { { 0, 5, 0, Measure::sample, 0.6999999, 0.7000001 }, { 0, 6, 20000, Measure::peak, 0, 0 } } },

        { "reverb mix 0", Kind::reverb, { { "mix", 0.0f } }, Input::impulse, 0, 1.0f, 2400, 24000,
          { { 0, 2400, 0, Measure::sample, 0.999, 1.001 }, { 0, 2401, 2400 + 4800, Measure::peak, 0, 1e-5 },
            { 1, 2401, 2400 + 4800, Measure::peak, 0, 1e-5 } },
          {}, 48000.0, 512 },
        { "reverb mix 100, size 0.8", Kind::reverb, { { "mix", 100.0f }, { "size", 0.8f } }, Input::impulse, 0, 1.0f, 2400,
          48000,
          { { 0, 2400 + 4800, 2400 + 21600, Measure::peak, 0.001, 1.0 },
            { 1, 2400 + 4800, 2400 + 21600, Measure::peak, 0.001, 1.0 },
            { 0, 2400, 0, Measure::sample, -0.001, 0.001 } },   // no dry signal
          {}, 48000.0, 512 },
    });
}

TEST (BuiltinFxDsp, ADelayTimeChangeGlidesToTheNewTime)
{
    // Feedback 0 leaves a single repeat, and mix 100 gives it enough level to measure.
    auto fx = makeFx (Kind::delay, { { "time", 100.0f }, { "fb", 0.0f }, { "mix", 100.0f } });
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    // A second of silence first, so the delay is running and settled at 100 ms, or 4800 samples,
    // before the change.
    processInBlocks (*fx, silence, 512);

    setPlain (*fx, "time", 200.0f);
    juce::AudioBuffer<float> b (2, 24000);
    b.clear();
    b.setSample (0, 0, 1.0f);
    // The impulse is the first sample after the change, so the whole glide happens while it is on
    // its way through the delay.
    processInBlocks (*fx, b, 512);

    // The time glides (with a time constant of 2000 samples): the repeat comes neither at
    // the old time (4800) nor exactly at the new one (9600) but just before it, read
    // between two samples.
    int where = 1;
    // Sample 0 is left out, so whatever comes out at the moment the impulse goes in cannot be
    // taken for the repeat.
    for (int i = 1; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, where)))
            where = i;
    // The gap to the new time shrinks as 4800 x e^(-n/2000). At n = 9560 about 40 samples are
    // left, and 9600 - 40 = 9560, so the repeat should land close to there.
    EXPECT_GT (where, 9500);
    EXPECT_LT (where, 9600);
    EXPECT_GT (std::abs (b.getSample (0, where)), 0.4f);
    // Reading between two samples spreads the impulse, so a neighbour must carry part of it; a
    // time rounded to whole samples would leave both at zero.
    EXPECT_GT (std::abs (b.getSample (0, where - 1)) + std::abs (b.getSample (0, where + 1)), 0.01f);
    EXPECT_LT (std::abs (b.getSample (0, 4800)), 1e-9f);
    EXPECT_LT (std::abs (b.getSample (0, 9600)), 1e-9f);
}

TEST (BuiltinFxDsp, TheGateHoldsItsStateBetweenTheThresholdAndFourDecibelsBelow)
{
    // A 1 kHz tone stepping through levels, 0.5 s each, through a gate at -50 dB with a
    // 40 dB range, 1 ms attack and 50 ms release.
    const float levelsDb[] = { -6.0f, -52.0f, -70.0f, -52.0f, -40.0f };
    constexpr int segment = 24000;
    // Where the last 4800 samples of a segment begin: 19200 after its start, late enough for
    // attack and release to be over.
    constexpr int tail = segment - 4800;   // the last 0.1 s of a segment
    juce::AudioBuffer<float> in (2, segment * 5);
    // Whole-number division picks the level: sample 30000 gives 30000 / 24000 = 1, so -52 dB. The
    // phase runs on across the steps, so only the amplitude jumps.
    for (int i = 0; i < in.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            in.setSample (ch, i, std::pow (10.0f, levelsDb[i / segment] / 20.0f)
                                     * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
    auto out = in;
    auto fx = makeFx (Kind::gate, { { "thr", -50.0f }, { "range", 40.0f }, { "att", 1.0f }, { "rel", 50.0f } });
    processInBlocks (*fx, out, 512);

    // The gate's gain is output against input over the same samples, which cancels the different
    // levels of the segments.
    auto gainDbOver = [&] (int from, int length) {
        return 20.0 * std::log10 (out.getRMSLevel (0, from, length) / in.getRMSLevel (0, from, length));
    };

    struct Case { const char* name; int from, length; double lo, hi; };
    // The -52 dB level comes twice, once from above and once from below. It lies between the
    // threshold at -50 and the closing point at -54, so the same input must give an open gate the
    // first time and a closed one the second.
    const Case cases[] = {
        { "loud: open", tail, 4800, -0.01, 0.01 },
        { "-52 dB after an open gate: stays open", segment + tail, 4800, -0.01, 0.01 },
        { "-70 dB: closed to the floor", 2 * segment + tail, 4800, -40.5, -39.5 },
        { "-52 dB after a closed gate: stays closed", 3 * segment + tail, 4800, -40.5, -39.5 },
        { "-40 dB: open again", 4 * segment + tail, 4800, -0.01, 0.01 },
        // The release: 50 ms after the drop (about 5 ms of it for the detector to fall
        // 2 dB) the gain has come down by about e: -7.5 dB, not all the way.
        { "closing with the release time", 2 * segment + 2400, 480, -10.0, -5.0 },
        // The attack: 5 ms after the rise the gate is open.
        { "opening with the attack time", 4 * segment + 240, 240, -0.5, 0.0 },
    };
    for (auto& c : cases)
    {
        const double g = gainDbOver (c.from, c.length);
        EXPECT_TRUE (g >= c.lo && g <= c.hi) << c.name << ": " << g << " dB";
    }
}

TEST (BuiltinFxDsp, SignalsThatMustPassUntouched)
{
    // exactBits marks the settings where the filter must hand the samples on without computing
    // anything; the others may compute as long as the values come out equal.
    struct Case { const char* name; Kind kind; FxSettings settings; double rate; bool exactBits; };
    const Case cases[] = {
        { "filter at defaults", Kind::filter, {}, 48000.0, true },
        { "filter at 44.1 kHz, lp 20000 (above 19500)", Kind::filter, { { "lp", 20000.0f } }, 44100.0, true },
        { "filter, hp at 20 Hz and lp at 19600", Kind::filter, { { "hp", 20.0f }, { "lp", 19600.0f } }, 48000.0, true },
        { "saturation mix 0, out 0", Kind::saturator, { { "mix", 0.0f }, { "out", 0.0f }, { "drive", 30.0f } }, 48000.0,
          false },
        { "saturation mix 0 with its tone filter", Kind::saturator, { { "mix", 0.0f }, { "tone", 2000.0f } }, 48000.0,
          false },
        { "delay mix 0", Kind::delay, { { "mix", 0.0f }, { "fb", 90.0f } }, 48000.0, false },
        { "chorus mix 0", Kind::chorus, { { "mix", 0.0f } }, 48000.0, false },
        { "multiband, ratios 1 at the top of a loud input stays transparent", Kind::multiband,
          { { "lowRatio", 1.0f }, { "midRatio", 1.0f }, { "highRatio", 1.0f }, { "lowThr", -60.0f } }, 48000.0, false },
    };
    for (auto& c : cases)
    {
        auto fx = makeFx (c.kind, c.settings, c.rate);
        // Noise contains all frequencies at once, so even a slight filtering would change the
        // samples.
        const auto in = noise (2, 48000, 0.9f);
        auto out = in;
        processInBlocks (*fx, out, 2048);
        if (c.exactBits)
        {
            EXPECT_TRUE (bitIdentical (in, out)) << c.name;
            continue;
        }
        // The level is taken over the second half, after the start has died away. A tolerance of
        // 0.06 is about 0.5 dB.
        if (c.kind == Kind::multiband)
        {
            // The crossovers turn the phase, so compare the level, not the samples.
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (out.getRMSLevel (ch, 24000, 24000) / in.getRMSLevel (ch, 24000, 24000), 1.0, 0.06) << c.name;
            continue;
        }
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (in.getSample (ch, i) - out.getSample (ch, i)));
        // No rounding error is allowed. A zero that changed its sign still passes, since -0.0
        // equals 0.0.
        EXPECT_EQ (worst, 0.0f) << c.name;
    }
}

TEST (BuiltinFxDsp, ChorusModulatesWithinTheDryAndWetWeights)
{
    // Run with part of the dry signal and fully wet, with the limits for the amount of change
    // scaled to the mix.
    for (float mix : { 30.0f, 100.0f })
    {
        auto fx = makeFx (Kind::chorus, { { "rate", 1.0f }, { "depth", 5.0f }, { "mix", mix } });
        juce::AudioBuffer<float> b (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 48000; ++i)
                b.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        // Copied before processing, which overwrites b.
        const auto in = b;
        processInBlocks (*fx, b, 512);

        double difference = 0.0, sideDifference = 0.0;
        for (int i = 24000; i < 48000; ++i)
        {
            ASSERT_TRUE (std::isfinite (b.getSample (0, i)) && std::isfinite (b.getSample (1, i)));
            difference += std::abs (b.getSample (0, i) - in.getSample (0, i));
            sideDifference += std::abs (b.getSample (0, i) - b.getSample (1, i));
        }
        // Dry and wet are both sines of amplitude 0.5 at most, so with weights that add up to 1
        // their sum cannot exceed 0.5. The small factor leaves room for rounding.
        EXPECT_LE (b.getMagnitude (24000, 24000), 0.5f * 1.0001f) << "mix " << mix;
        // Summed over 24000 samples: mix 30 asks for more than 30, an average change of 0.00125 a
        // sample. It proves that the chorus does something without fixing its exact sound.
        EXPECT_GT (difference, 100.0 * mix / 100.0) << "mix " << mix;
        EXPECT_GT (sideDifference, 10.0 * mix / 100.0) << "mix " << mix << ": left and right LFOs a quarter apart";
    }
}

TEST (BuiltinFxDsp, TheBlockSizeDoesNotChangeTheResult)
{
    // Runs over every kind by number, so a new kind is covered as soon as numKinds counts it.
    for (int k = 0; k < BuiltinFx::numKinds; ++k)
    {
        const auto kind = (Kind) k;
        const auto in = noise (2, 30000, 0.5f, 11);
        auto whole = in, small = in, odd = in;
        // Each run needs a new effect, because delay lines, detectors and oscillators would carry
        // their state into the next one.
        processInBlocks (*makeFx (kind, busySettings (kind)), whole, 30000);
        processInBlocks (*makeFx (kind, busySettings (kind)), small, 64);
        // Neither size divides 30000: blocks of 64 leave a last one of 48, and 1999 leaves one of
        // 15, so short final blocks are covered too.
        processInBlocks (*makeFx (kind, busySettings (kind)), odd, 1999);
        // The reverb's levels start gliding at the first block, whatever its size.
        EXPECT_TRUE (bitIdentical (whole, small)) << BuiltinFx::kindName (kind);
        EXPECT_TRUE (bitIdentical (whole, odd)) << BuiltinFx::kindName (kind);
        // Effects that pass their input straight through would agree at any block size, so the
        // output must also differ from the input.
        EXPECT_FALSE (bitIdentical (whole, in)) << BuiltinFx::kindName (kind) << " did nothing";
    }
}

// A reverb plays at its own levels from its first sample once prepared, reset or given a
// state: an impulse at sample 0 comes out as one 50 ms later does, shifted.
TEST (BuiltinFxDsp, AReverbStartsAtItsLevels)
{
    const FxSettings room { { "mix", 60.0f }, { "size", 0.8f }, { "width", 0.5f } };
    // 2400 samples are 50 ms. The buffers hold length + later samples so that the delayed response
    // can be compared over the full length too.
    constexpr int later = 2400, length = 24000;

    // The right channel gets half the height, so exchanged or merged channels would change the
    // output.
    const auto impulseAt = [] (int at)
    {
        juce::AudioBuffer<float> b (2, length + later);
        b.clear();
        b.setSample (0, at, 1.0f);
        b.setSample (1, at, 0.5f);
        return b;
    };

    // Changes parameters on an effect that already exists, which lets each recipe below choose
    // when that happens.
    const auto set = [&room] (BuiltinFx& fx)
    {
        for (auto& [id, v] : room)
            setPlain (fx, id, v);
    };

    // Set, then prepared: the order of a host that prepares after loading a setting.
    const auto setThenPrepared = [&]
    {
        auto fx = makeFx (Kind::reverb, {}, 48000.0, false);
        set (*fx);
        fx->setRateAndBufferSizeDetails (48000.0, 2048);
        fx->prepareToPlay (48000.0, 2048);
        return fx;
    };

    // Prepared, then given the state of a set one: the order of an insert's install step.
    const auto restored = [&]
    {
        auto fx = makeFx (Kind::reverb, {});
        juce::MemoryBlock state;
        // The source effect is a temporary that lasts until the end of this statement; the state
        // is written into the memory block, which outlives it.
        setThenPrepared()->getStateInformation (state);
        fx->setStateInformation (state.getData(), (int) state.getSize());
        return fx;
    };

    // Played at other settings, set, then reset: the order of an offline render's start.
    const auto playedThenReset = [&]
    {
        // Starts from clearly different levels and fills the room with noise, so both an old tail
        // and an unfinished glide would be there to be heard.
        auto fx = makeFx (Kind::reverb, { { "mix", 100.0f }, { "size", 0.2f } });
        auto noiseBlock = noise (2, 4800, 0.5f, 3);
        processInBlocks (*fx, noiseBlock, 512);
        set (*fx);
        // Comes after the new settings, so it has to clear the tail and also bring the levels
        // straight to their new values.
        fx->reset();
        return fx;
    };

    // Holds a recipe instead of an effect, because each case needs two identical new ones: the
    // tail of the first impulse must not run into the second test.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<BuiltinFx>()> make;
    };
    const Case cases[] = { { "set, then prepared", setThenPrepared }, { "restored", restored }, { "reset", playedThenReset } };

    for (auto& c : cases)
    {
        auto first = impulseAt (0), delayed = impulseAt (later);
        processInBlocks (*c.make(), first, 512);
        processInBlocks (*c.make(), delayed, 512);

        // The delayed output is read 2400 samples later and must match. By then any glide from the
        // start would be partly over, so levels that were still moving at sample 0 would show as a
        // difference.
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                worst = std::max (worst, std::abs (first.getSample (ch, i) - delayed.getSample (ch, i + later)));
        EXPECT_LT (worst, 1e-6f) << c.name;
        // Mix 60 leaves 1 - 0.6 = 0.4 of the impulse's 1.0 as dry signal.
        EXPECT_NEAR (first.getSample (0, 0), 0.4f, 1e-4f) << c.name << ": the dry level of mix 60 at once";
        // Looks from sample 2000 on, well after the dry impulse, so the match above cannot come
        // from two outputs without any reverb.
        EXPECT_GT (first.getMagnitude (0, 2000, length - 2000), 0.001f) << c.name << ": the room is heard";
    }
}
