// The mix's normalisation decision, and a whole normalised conversion of real speech
// checked with an independent meter.

#include "dsp/LoudnessMeter.h"
#include "export/ConvertToTarget.h"
#include "export/Normalisation.h"
#include "ReferenceMeter.h"
#include "support/MediaFiles.h"
#include "support/Speech.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Builds the readings from decibels, since MixInfo holds its peaks as linear factors: -6 dB
// becomes about 0.501. At -120 dB or below the peak is exactly 0, true digital silence.
MixInfo measured (double peakDb, double truePeakDb, double loudnessLufs)
{
    MixInfo mix;
    mix.samplePeak = peakDb <= -120.0 ? 0.0f : (float) std::pow (10.0, peakDb / 20.0);
    mix.truePeak = truePeakDb <= -120.0 ? 0.0f : (float) std::pow (10.0, truePeakDb / 20.0);
    mix.loudnessLufs = loudnessLufs;
    return mix;
}

// In the cases below, norm 0 leaves the level alone, 1 aims the sample peak at value, and 2 aims
// the loudness at value.
ExportOptions normalised (int norm, double value, double ceiling)
{
    ExportOptions o;
    o.norm = norm;
    o.value = value;
    o.ceiling = ceiling;
    return o;
}
} // namespace

TEST (Normalisation, TheGainAndTheLimiterFollowTheTargetAndTheCeiling)
{
    struct Case
    {
        const char* name;
        MixInfo mix;
        ExportOptions options;
        double gainDb, ceilingDb;
        bool limiter;
    };
    // The gain is the target minus the reading: -23 - (-30) = 7 dB. The true peak then reaches -5
    // + 7 = 2, above the ceiling of -1, so the limiter is needed; from -11 it reaches only -4. In
    // peak mode the sample peak counts, 0 - (-6) = 6 dB, and the limiter stays off although the
    // true peak would reach 4. Without a usable reading the gain is 0.
    const Case cases[] = {
        { "loudness -30 to -23, true peak -5 + 7 passes -1", measured (-6.0, -5.0, -30.0), normalised (2, -23.0, -1.0), 7.0, -1.0, true },
        { "a ceiling above -0.1 is -0.1", measured (-6.0, -5.0, -30.0), normalised (2, -23.0, -0.05), 7.0, -0.1, true },
        { "a ceiling of 0 is -0.1", measured (-6.0, -5.0, -30.0), normalised (2, -23.0, 0.0), 7.0, -0.1, true },
        { "under the ceiling", measured (-12.0, -11.0, -30.0), normalised (2, -23.0, -1.0), 7.0, -1.0, false },
        { "loudness without a reading", measured (-6.0, -5.0, -100.0), normalised (2, -23.0, -1.0), 0.0, -1.0, false },
        { "peak to 0 dBFS is never limited", measured (-6.0, -2.0, -30.0), normalised (1, 0.0, -1.0), 6.0, -1.0, false },
        { "peak of silence", measured (-120.0, -120.0, -100.0), normalised (1, -0.3, -1.0), 0.0, -1.0, false },
        { "no normalisation", measured (-6.0, -5.0, -30.0), normalised (0, -23.0, -1.0), 0.0, -1.0, false },
    };

    // Taken by value because decideNormalisation writes its decision back into the mix, and the
    // table is const.
    for (auto c : cases)
    {
        const auto n = decideNormalisation (c.mix, c.options);
        EXPECT_NEAR (c.mix.gainDb, c.gainDb, 1.0e-4) << c.name;
        EXPECT_EQ (c.mix.ceilingDb, c.ceilingDb) << c.name;
        EXPECT_EQ (c.mix.limiterEngaged, c.limiter) << c.name;
        EXPECT_EQ (n.limiter, c.limiter) << c.name;
        // The returned factors are linear while the fields in the mix are in decibels, so 7 dB has
        // to come back as about 2.239.
        EXPECT_NEAR (n.gain, std::pow (10.0, c.gainDb / 20.0), 1.0e-5) << c.name;
        EXPECT_NEAR (n.ceiling, std::pow (10.0, c.ceilingDb / 20.0), 1.0e-6) << c.name;
    }

    auto silence = measured (-120.0, -120.0, -100.0);
    decideNormalisation (silence, normalised (1, -0.3, -1.0));
    EXPECT_EQ (silence.peakDb, -120.0);
    EXPECT_EQ (silence.truePeakDb, -120.0);
}

TEST (Normalisation, ExactlyAtTheCeilingTheLimiterStaysOff)
{
    MixInfo mix;
    mix.samplePeak = 0.25f;
    // Powers of two are exact in float, and the ceiling is built with the same exportDb call, so
    // the sums can meet without a rounding difference.
    mix.truePeak = 0.5f;
    mix.loudnessLufs = -20.0;
    // A gain of +3 dB brings the true peak exactly to the ceiling.
    decideNormalisation (mix, normalised (2, -17.0, exportDb (0.5f) + 3.0));
    EXPECT_EQ (mix.gainDb, 3.0);
    // Confirms that the test really sits on the boundary; otherwise the limiter being off would
    // prove nothing.
    EXPECT_EQ (mix.truePeakDb + mix.gainDb, mix.ceilingDb);
    EXPECT_FALSE (mix.limiterEngaged);
}

TEST (Normalisation, FactorsOfMinus100DbOrLessAreSilence)
{
    // The formula alone would give 0.00001 at -100 dB; the cut makes it exactly 0, while -99 still
    // passes a tiny factor.
    EXPECT_EQ (exportGain (-100.0), 0.0);
    EXPECT_EQ (exportGain (-250.0), 0.0);
    EXPECT_GT (exportGain (-99.0), 0.0);
    EXPECT_EQ (exportDb (0.0f), -120.0);
    EXPECT_EQ (exportDb (-1.0f), -120.0);
    // This would be -180 dB by the formula. The reading stops at -120, a lower floor than the -100
    // used for gains.
    EXPECT_EQ (exportDb (1.0e-9f), -120.0);
    EXPECT_NEAR (exportDb (0.5f), -6.0206, 1.0e-4);
}

// Speech at 48 kHz normalised to -14 LUFS with a ceiling of -1 dBTP and written at
// 44.1 kHz: far louder than its peaks allow, so the limiter works hard.
TEST (Normalisation, LoudSpeechIsLimitedUnderTheCeilingAsAnIndependentMeterReadsIt)
{
    juce::String error;
    const auto speech = speak ("Silenzio in sala. Motore, partito. Scena quarantadue, prima. "
                               "Non ti muovere! Ho detto: non ti muovere, o chiamo subito la polizia. "
                               "Va bene, va bene, calmati. Adesso mettiamo giu' tutto e parliamo.",
                               error);
    // No samples means that speech could not be made here. The test is then skipped with the
    // reason, or fails where the environment demands the services.
    if (speech.getNumSamples() == 0)
    {
        if (servicesRequired())
            FAIL() << error;
        GTEST_SKIP() << error;
    }

    const double sessionRate = 48000.0;
    const auto voice = resample (speech, speechRate, sessionRate);
    // The channels get different levels, so a swap or a mono mix would not go unnoticed in the
    // samples. The lambda refers to voice, which has to outlive it.
    const Signal programme = [&voice] (int ch, juce::int64 i) { return (ch == 0 ? 0.7f : 0.5f) * voice[(size_t) i]; };
    const auto folder = scratchFolder();
    const auto rendered = folder.getChildFile ("render.wav");
    ASSERT_TRUE (writeAudioFile (rendered, sessionRate, 2, (juce::int64) voice.size(), programme, 32));

    // What the render pass measures: the program's own meter on the rendered samples.
    MixInfo mix;
    {
        Loudness::Meter meter;
        meter.prepare (sessionRate);
        std::vector<float> left (voice.size()), right (voice.size());
        for (size_t i = 0; i < voice.size(); ++i)
        {
            left[i] = programme (0, (juce::int64) i);
            right[i] = programme (1, (juce::int64) i);
        }
        meter.process (left.data(), right.data(), (int) voice.size());
        mix.samplePeak = meter.samplePeak.load();
        mix.truePeak = meter.truePeak.load();
        mix.loudnessLufs = meter.integrated.load();
        mix.lraLu = meter.loudnessRange.load();
    }

    auto options = normalised (2, -14.0, -1.0);
    // The conversion also changes the rate. Resampling can raise peaks, so the ceiling has to hold
    // in the file as written, not just before that step.
    options.rate = 44100.0;
    const auto factors = decideNormalisation (mix, options);
    // If the limiter were not needed, the checks below would pass without testing it.
    ASSERT_TRUE (factors.limiter) << "speech at " << mix.loudnessLufs << " LUFS, true peak " << mix.truePeakDb;

    const auto target = folder.getChildFile ("mix.wav");
    Measure written;
    double reduction = 0.0;
    ASSERT_TRUE (convertToTarget (rendered, sessionRate, options, factors.gain, factors.limiter, factors.ceiling, target,
                                  0.0, 1.0, {}, error, &reduction, &written))
        << error;
    EXPECT_GT (reduction, 0.5);

    // A second implementation reads the finished file, so an error in the program's own meter
    // cannot hide itself.
    const auto reference = measureWithLibebur128 (target);
    ASSERT_TRUE (reference.valid);
    EXPECT_LE (exportDb (written.truePeak), -1.0);
    // True peak is estimated by oversampling, and two meters with different filters can disagree
    // slightly, hence the 0.05 dB of room.
    EXPECT_LE (reference.truePeakDb, -1.0 + 0.05);
    EXPECT_LE (truePeakWithFfmpeg (target), -1.0);
    EXPECT_NEAR (reference.loudnessLufs, written.loudnessLufs, 0.2);
    // Limiting lowers the loudness a little after the gain was chosen, so the result may miss -14
    // by up to 2 LU.
    EXPECT_NEAR (written.loudnessLufs, -14.0, 2.0) << "the limiter takes little of the loudness";
}
