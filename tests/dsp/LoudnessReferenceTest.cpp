// The loudness meter against an independent one (libebur128) on the same signals: the
// loudness readings and the true peak (within 0.3 dB, both oversample four times), and the
// true peak against the standard's 48-tap interpolating filter applied directly.

#include "dsp/LoudnessMeter.h"
#include "dsp/LoudnessTestSignals.h"
#include "support/Speech.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ebur128.h>
#include <gtest/gtest.h>

#include <functional>

using namespace vesk::test;

namespace
{
struct Measure
{
    double integrated, range, momentary, shortTerm, samplePeak, truePeak;
};

Measure measureOurs (const Stereo& s, double rate, int callSize)
{
    Loudness::Meter meter;
    meter.prepare (rate);
    feed (meter, s, callSize);
    return { meter.integrated.load(), meter.loudnessRange.load(), meter.momentary.load(),
             meter.shortTerm.load(), meter.samplePeak.load(), meter.truePeak.load() };
}

Measure measureReference (const Stereo& s, double rate)
{
    auto* state = ebur128_init (2, (unsigned long) rate,
                                EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (2 * s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        interleaved[2 * i] = s.left[i];
        interleaved[2 * i + 1] = s.right[i];
    }
    ebur128_add_frames_float (state, interleaved.data(), s.size());

    Measure m {};
    ebur128_loudness_global (state, &m.integrated);
    ebur128_loudness_range (state, &m.range);
    ebur128_loudness_momentary (state, &m.momentary);
    ebur128_loudness_shortterm (state, &m.shortTerm);
    double peakL = 0.0, peakR = 0.0;
    ebur128_sample_peak (state, 0, &peakL);
    ebur128_sample_peak (state, 1, &peakR);
    m.samplePeak = std::max (peakL, peakR);
    ebur128_true_peak (state, 0, &peakL);
    ebur128_true_peak (state, 1, &peakR);
    m.truePeak = std::max (peakL, peakR);
    ebur128_destroy (&state);
    return m;
}

// The 48-tap interpolating filter of ITU-R BS.1770-4 Annex 2 as the Recommendation prints
// it, by phase. Coefficient k of the whole filter is phase k % 4, tap k / 4.
constexpr double annex2Phases[4][12] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
      0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
      0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
};

// The true peak of one channel by the Recommendation's steps, in double precision: three
// zeros after every sample (four times the rate), the 48-tap filter over all of it, the
// largest absolute value. The samples count as well, as they do in the meter (the filter's
// phases fall between them).
double annex2TruePeak (const std::vector<float>& x)
{
    double h[48];
    for (int k = 0; k < 48; ++k)
        h[k] = annex2Phases[k % 4][k / 4];

    double peak = 0.0;
    const auto n = (long) x.size();
    for (long m = 0; m < 4 * (n + 12); ++m)   // to the end of the filter's tail
    {
        double y = 0.0;
        for (auto k = m % 4; k < 48; k += 4)   // the taps that meet a sample, not a stuffed zero
            if (const auto i = (m - k) / 4; i >= 0 && i < n)
                y += h[k] * x[(size_t) i];
        peak = std::max (peak, std::abs (y));
    }
    for (const auto v : x)
        peak = std::max (peak, (double) std::abs (v));
    return peak;
}

double db (double gain) { return 20.0 * std::log10 (gain); }

// fullBand: a signal with as much above 0.4 of the sample rate as below, where the
// standard's filter and libebur128's own (a Hann-windowed sinc of 49 taps) part ways: at
// 0.40, 0.44 and 0.48 of the rate the standard's passes +0.19, -0.66 and -3.5 dB, libebur128's
// -0.45, -1.7 and -4.2 dB, so on white noise the two true peaks differ by up to 0.5 dB. There
// the meter's true peak is held to the standard's filter alone.
void compare (const Stereo& s, double rate, const std::string& where, bool compareRange = true, bool fullBand = false)
{
    const auto ours = measureOurs (s, rate, 1000);
    const auto ref = measureReference (s, rate);
    ASSERT_GT (ref.integrated, -70.0) << where << ": the signal must be measurable";

    EXPECT_NEAR (ours.integrated, ref.integrated, 0.1) << where;
    if (compareRange)
        EXPECT_NEAR (ours.range, ref.range, 0.5) << where;
    // libebur128 reads the last 400 ms and 3 s of samples; ours end at the last whole block.
    if (s.size() % (size_t) std::lround (rate / 10.0) == 0)
    {
        if (ref.momentary > -70.0)
            EXPECT_NEAR (ours.momentary, ref.momentary, 0.02) << where;
        if (ref.shortTerm > -70.0)
            EXPECT_NEAR (ours.shortTerm, ref.shortTerm, 0.02) << where;
    }
    EXPECT_NEAR (ours.samplePeak, ref.samplePeak, 1.0e-6) << where;
    if (! fullBand)
        EXPECT_NEAR (db (ours.truePeak), db (ref.truePeak), 0.3) << where;
    const auto standard = std::max (annex2TruePeak (s.left), annex2TruePeak (s.right));
    EXPECT_NEAR (db (ours.truePeak), db (standard), 0.01) << where << ": the standard's filter applied directly";
}

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// A 997 Hz tone at the given level in LUFS (peak 0.1 on both sides reads -20).
Stereo toneAt (double rate, double lufs, double seconds)
{
    const double g = 0.1 * dbToGain (lufs + 20.0);
    return sine (rate, 997.0, seconds, g, g);
}

// Noise whose level swings slowly by +-8 dB, so that the range is wide and uneven.
Stereo swellingNoise (double rate, double seconds)
{
    auto s = noise (rate, seconds, 0.2, 11);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double g = dbToGain (8.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.07 * (double) i / rate));
        s.left[i] *= (float) g;
        s.right[i] *= (float) g;
    }
    return s;
}

// Short bursts of a high tone over silence, each cut off sharply: peaks between samples
// at every edge.
Stereo bursts (double rate, double seconds)
{
    auto s = silence (rate, seconds);
    const auto burst = sine (rate, 9000.0, 0.012, 0.9, 0.7, 0.3);
    for (size_t start = 0; start + burst.size() < s.size(); start += (size_t) (rate / 5.0))
        for (size_t i = 0; i < burst.size(); ++i)
        {
            s.left[start + i] = burst.left[i];
            s.right[start + i] = burst.right[i];
        }
    return s;
}

// Sharply cut bursts at the top of the band: alternating samples (the Nyquist rate) on the
// left, a tone at 0.95 of it on the right. Their reconstruction rings above the samples at
// every edge, where an oversampling filter that stops short of the band's top reads low.
Stereo nyquistBursts (double rate, double seconds)
{
    auto s = silence (rate, seconds);
    const size_t length = 48;
    for (size_t start = 0; start + length < s.size(); start += (size_t) (rate / 5.0))
        for (size_t i = 0; i < length; ++i)
        {
            s.left[start + i] = i % 2 == 0 ? 0.5f : -0.5f;
            s.right[start + i] = (float) (0.5 * std::cos (0.4 + 0.95 * juce::MathConstants<double>::pi * (double) i));
        }
    return s;
}

// Tones whose samples straddle their peaks: a quarter-rate sine at 45 degrees (samples at
// 0.707 of the peak) on the left, a sixth-rate one at 60 degrees (0.866) on the right.
Stereo interSamplePeaks (double rate, double seconds)
{
    auto s = sine (rate, rate / 4.0, seconds, 0.5, 0.0, juce::MathConstants<double>::pi / 4.0);
    const auto right = sine (rate, rate / 6.0, seconds, 0.9, 0.9, juce::MathConstants<double>::pi / 3.0);
    s.right = right.right;
    return s;
}

const double rates[] = { 44100.0, 48000.0 };
} // namespace

TEST (LoudnessReference, AgreesWithLibebur128OnGeneratedSignals)
{
    // Around a gap of silence the short-term loudness sweeps through tens of LU within 3 s.
    // libebur128 takes a short-term value for the range once a second, this meter ten
    // times a second, so there the two ranges differ by design and only the integrated
    // loudness is compared.
    struct Case
    {
        const char* name;
        std::function<Stereo (double)> make;
        bool compareRange = true;
        bool fullBand = false;
    };
    const Case cases[] = {
        { "997 Hz at -20", [] (double r) { return toneAt (r, -20.0, 10.0); } },
        { "100 Hz at -6 dBFS, left only", [] (double r) { return sine (r, 100.0, 10.0, 0.5, 0.0); } },
        { "5 kHz at -40 dBFS, unequal sides", [] (double r) { return sine (r, 5000.0, 10.0, 0.01, 0.004); } },
        { "12 kHz near full scale", [] (double r) { return sine (r, 12000.0, 8.0, 0.9, 0.9); } },
        { "relative gate: -20, -40, -28",
          [] (double r) { return toneAt (r, -20.0, 10.0).append (toneAt (r, -40.0, 10.0)).append (toneAt (r, -28.0, 10.0)); } },
        { "absolute gate: -18, silence, -80, -25",
          [] (double r) {
              return toneAt (r, -18.0, 8.0).append (silence (r, 4.0)).append (toneAt (r, -80.0, 4.0)).append (toneAt (r, -25.0, 8.0));
          },
          false },
        { "range: 20 s at -20, 20 s at -30",
          [] (double r) { return toneAt (r, -20.0, 20.0).append (toneAt (r, -30.0, 20.0)); } },
        { "white noise", [] (double r) { return noise (r, 15.0, 0.3, 7); }, true, true },
        { "swelling noise", [] (double r) { return swellingNoise (r, 40.0); }, true, true },
        { "inter-sample peaks", [] (double r) { return interSamplePeaks (r, 6.0); } },
        { "bursts", [] (double r) { return bursts (r, 6.0); }, false },
        { "bursts near the Nyquist rate", [] (double r) { return nyquistBursts (r, 6.0); }, false },
    };

    for (double rate : rates)
        for (const auto& c : cases)
            compare (c.make (rate), rate, std::string (c.name) + " at " + std::to_string ((int) rate), c.compareRange,
                     c.fullBand);
}

// Speech with pauses and level changes: the gates and the range see a real programme.
TEST (LoudnessReference, AgreesWithLibebur128OnSpeech)
{
    juce::String error;
    const auto speech = speak ("Buongiorno a tutti. Oggi registriamo le battute del secondo rullo, "
                               "scena dodici. Il personaggio entra dalla porta, si ferma, guarda fuori "
                               "dalla finestra e dice che la pioggia non smettera' prima di sera. "
                               "Poi si volta, sorride e chiede se qualcuno ha visto le chiavi della macchina.",
                               error);
    if (speech.getNumSamples() == 0)
    {
        if (servicesRequired())
            FAIL() << error;
        GTEST_SKIP() << error;
    }
    ASSERT_GT (speech.getNumSamples(), 22050 * 8) << "the speech is too short to measure a range";

    for (double rate : rates)
    {
        const auto voice = resample (speech, speechRate, rate);
        auto part = [&] (double gainDb, double rightDb) {
            Stereo s;
            s.left.assign (voice.begin(), voice.end());
            s.right.assign (voice.begin(), voice.end());
            for (auto& v : s.left) v *= (float) (0.5 * dbToGain (gainDb));
            for (auto& v : s.right) v *= (float) (0.5 * dbToGain (gainDb + rightDb));
            return s;
        };

        auto programme = part (0.0, -3.0);
        programme.append (silence (rate, 2.0)).append (part (-12.0, 0.0)).append (silence (rate, 1.0)).append (part (-5.0, -1.0));
        const auto block = (size_t) std::lround (rate / 10.0);
        programme.append (silence (rate, (double) ((block - programme.size() % block) % block) / rate));
        ASSERT_EQ (programme.size() % block, 0u);
        compare (programme, rate, "speech at " + std::to_string ((int) rate));
    }
}
