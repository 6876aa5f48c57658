// The separation's resampler: equal rates, lengths, level and timing of a tone through a
// rate change, and what a rate reduction does to a tone above the new Nyquist frequency.

#include "processing/stems/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vesk::stems;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> tone (double frequency, double rate, int64_t count, double amplitude = 1.0)
{
    std::vector<float> v ((size_t) count);
    for (int64_t i = 0; i < count; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2 * pi * frequency * (double) i / rate));
    return v;
}

double rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

TEST (Resample, BesselI0)
{
    EXPECT_DOUBLE_EQ (besselI0 (0.0), 1.0);
    EXPECT_NEAR (besselI0 (1.0), 1.2660658777520082, 1e-12);
    EXPECT_NEAR (besselI0 (9.0), 1093.5883545113745, 1e-8);
}

TEST (Resample, EqualRatesGiveTheInputBack)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> any (-1.0f, 1.0f);
    std::vector<float> input (5000);
    for (auto& v : input)
        v = any (random);

    for (double rate : { 44100.0, 48000.0 })
    {
        const auto out = resample (input.data(), (int64_t) input.size(), rate, rate, (int64_t) input.size());
        ASSERT_EQ (out.size(), input.size());
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i], input[i], 1e-6) << rate << ": " << i;
    }
}

TEST (Resample, ToneKeepsItsLevelAndItsTime)
{
    // 10 s at 44.1 kHz make exactly 480,000 samples at 48 kHz, output i at source time i / 48,000.
    const int64_t length = resampledLength (441000, 44100.0, 48000.0);
    ASSERT_EQ (length, 480000);
    const auto source = tone (1000.0, 44100.0, 441000, 0.5);
    const auto out = resample (source.data(), (int64_t) source.size(), 44100.0, 48000.0, length);
    ASSERT_EQ ((int64_t) out.size(), length);

    const auto expected = tone (1000.0, 48000.0, length, 0.5);
    const size_t from = 4800, to = (size_t) length - 4800;   // away from the ends, where the kernel runs out of source
    const double levelDb = 20 * std::log10 (rms (out, from, to) / rms (expected, from, to));
    EXPECT_LT (std::abs (levelDb), 0.05);
    double worst = 0.0;
    for (size_t i = from; i < to; ++i)
        worst = std::max (worst, (double) std::abs (out[i] - expected[i]));
    EXPECT_LT (worst, 0.005);

    // And up again: 48 kHz to 44.1 kHz keeps it too.
    EXPECT_EQ (resampledLength (480000, 48000.0, 44100.0), 441000);
}

TEST (Resample, HalvingTheRateRemovesWhatLiesAboveTheNewNyquist)
{
    const int64_t count = 96000;
    const auto high = tone (30000.0, 96000.0, count);
    const auto passed = tone (10000.0, 96000.0, count);

    const auto highOut = resample (high.data(), count, 96000.0, 48000.0, count / 2);
    const auto passedOut = resample (passed.data(), count, 96000.0, 48000.0, count / 2);
    const size_t from = 1000, to = (size_t) count / 2 - 1000;
    const double inputRms = std::sqrt (0.5);

    EXPECT_LT (20 * std::log10 (rms (highOut, from, to) / inputRms), -70.0);
    EXPECT_LT (std::abs (20 * std::log10 (rms (passedOut, from, to) / inputRms)), 0.05);
}
