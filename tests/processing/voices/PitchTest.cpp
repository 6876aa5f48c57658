/*
 * Checks the pitch estimate and the conversion to the analysis rate on signals whose right answers
 * can be calculated. Sines of known level and frequency go in; the RMS level and the count of zero
 * crossings tell what came out.
 */
#include "processing/voices/Pitch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::voices;

namespace
{
std::vector<float> tone (double frequency, double rate, juce::int64 length, double phase = 0.0)
{
    std::vector<float> samples ((size_t) length);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * (float) std::sin (phase + juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
    return samples;
}

// `from` skips the start of the signal and must lie below the sample count, since the mean divides
// by what remains.
double rms (const std::vector<float>& samples, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) (samples.size() - from));
}
} // namespace

TEST (Pitch, PureTonesAreFoundWithinOnePercent)
{
    // The tolerance scales with the tone: 0.8 Hz at 80 Hz, 4.4 Hz at 440 Hz. The second phase
    // starts the wave elsewhere in its cycle.
    for (double frequency : { 80.0, 110.0, 220.0, 440.0 })
        for (double phase : { 0.0, 1.0 })
        {
            const auto frame = tone (frequency, analysisRate, pitchFrameLength, phase);
            EXPECT_NEAR (estimatePitch (frame.data()), frequency, 0.01 * frequency) << frequency << " Hz, phase " << phase;
        }
}

TEST (Pitch, NoiseAndSilenceHaveNoPitch)
{
    // A fixed seed gives the same twenty frames on every run, each different from the last.
    juce::Random random (7);
    std::vector<float> noise (pitchFrameLength);
    for (int take = 0; take < 20; ++take)
    {
        for (auto& s : noise)
            s = random.nextFloat() - 0.5f;
        EXPECT_EQ (estimatePitch (noise.data()), 0.0f) << "noise " << take;
    }

    const std::vector<float> silence (pitchFrameLength, 0.0f);
    EXPECT_EQ (estimatePitch (silence.data()), 0.0f);
}

TEST (Pitch, AnalysisRateKeepsTheVoiceBandAndDropsWhatWouldFoldBack)
{
    struct Case
    {
        double rate;
        juce::int64 samples, expectedLength;
    };
    // The length rounds down: 1000 samples at 22050 Hz make 1000 * 16000 / 22050 = 725.6, so 725.
    // At 16000 Hz the count stays as it was.
    for (auto c : { Case { 48000.0, 48000, 16000 }, Case { 44100.0, 44100, 16000 }, Case { 22050.0, 1000, 725 },
                    Case { 16000.0, 5, 5 } })
    {
        const auto in = tone (1000.0, c.rate, c.samples);
        EXPECT_EQ ((juce::int64) toAnalysisRate (in.data(), c.samples, c.rate).size(), c.expectedLength) << c.rate;
    }

    // A 1 kHz tone passes at its level and keeps its frequency; 10 kHz at 48 kHz, which
    // would fold back to 6 kHz, is gone.
    const auto voice = toAnalysisRate (tone (1000.0, 48000.0, 48000).data(), 48000, 48000.0);
    EXPECT_NEAR (rms (voice, 800), 0.5 / std::sqrt (2.0), 0.01);
    int crossings = 0;
    for (size_t i = 801; i < voice.size(); ++i)
        crossings += (voice[i - 1] < 0.0f) != (voice[i] < 0.0f) ? 1 : 0;
    // A sine crosses zero twice per cycle, so the 15199 steps counted at 16 kHz hold about 1899
    // crossings.
    EXPECT_NEAR (crossings, 2 * 1000 * (16000 - 801) / 16000, 2);

    const auto high = toAnalysisRate (tone (10000.0, 48000.0, 48000).data(), 48000, 48000.0);
    EXPECT_LT (rms (high, 800), 0.02 * 0.5 / std::sqrt (2.0));

    // No samples or a rate of zero must give an empty result.
    EXPECT_TRUE (toAnalysisRate (nullptr, 0, 48000.0).empty());
    const auto some = tone (100.0, 48000.0, 100);
    EXPECT_TRUE (toAnalysisRate (some.data(), 100, 0.0).empty());
}
