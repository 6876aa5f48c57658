// The separation's spectra: the FFT's tables, the STFT against a direct DFT in double
// precision, and the inverse STFT giving the chunk back.

#include "processing/stems/FftPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace vesk::stems;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> twoSines()
{
    std::vector<float> chunk (chunkLength);
    for (int n = 0; n < chunkLength; ++n)
    {
        const double t = n / 48000.0;
        chunk[(size_t) n] = (float) (0.5 * std::sin (2 * pi * 440 * t) + 0.2 * std::sin (2 * pi * 3000 * t));
    }
    return chunk;
}

std::complex<float> cell (const std::vector<float>& spectrum, int bin, int frame)
{
    const size_t at = (size_t) (2 * (bin * frameCount + frame));
    return { spectrum[at], spectrum[at + 1] };
}
} // namespace

TEST (FftPlan, TablesAndAKnownTransform)
{
    const auto& plan = FftPlan::get();
    EXPECT_NEAR (plan.norm, std::sqrt (768.0), 1e-4);
    EXPECT_EQ (plan.bitReverse[1], 1024);
    EXPECT_EQ (plan.bitReverse[3], 1536);
    EXPECT_EQ (plan.bitReverse[2047], 2047);
    EXPECT_EQ (plan.window[0], 0.0f);
    EXPECT_FLOAT_EQ (plan.window[1024], 1.0f);
    EXPECT_NEAR (plan.twiddles[512].imag(), -1.0f, 1e-7);

    // exp(2 pi i 5 n / N) forward: all of it in bin 5 (N), nothing elsewhere; inverse back, times N.
    std::vector<float> x (2 * fftSize);
    for (int n = 0; n < fftSize; ++n)
    {
        x[(size_t) (2 * n)] = (float) std::cos (2 * pi * 5 * n / fftSize);
        x[(size_t) (2 * n + 1)] = (float) std::sin (2 * pi * 5 * n / fftSize);
    }
    const auto original = x;
    fft (x.data(), false);
    for (int k = 0; k < fftSize; ++k)
    {
        const double magnitude = std::hypot (x[(size_t) (2 * k)], x[(size_t) (2 * k + 1)]);
        EXPECT_NEAR (magnitude, k == 5 ? fftSize : 0.0, 0.01) << "bin " << k;
    }
    fft (x.data(), true);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (x[i] / fftSize, original[i], 1e-5) << i;
}

TEST (Stft, ZerosAndAConstant)
{
    std::vector<float> spectrum (spectrumFloats, 1.0f);
    stft (std::vector<float> (chunkLength, 0.0f).data(), spectrum.data());
    for (float v : spectrum)
        ASSERT_EQ (v, 0.0f);

    // The periodic Hann window has components in bins 0 and 1 only; the mirrored ends stay 1.
    stft (std::vector<float> (chunkLength, 1.0f).data(), spectrum.data());
    const double norm = std::sqrt (768.0);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        ASSERT_NEAR (cell (spectrum, 0, frame).real(), 1024 / norm, 1e-3) << frame;
        ASSERT_NEAR (std::abs (cell (spectrum, 1, frame)), 512 / norm, 1e-3) << frame;
        for (int bin = 2; bin < binCount; ++bin)
            ASSERT_LT (std::abs (cell (spectrum, bin, frame)), 1e-4) << bin << ", " << frame;
    }
}

TEST (Stft, MatchesADirectTransformInDoublePrecision)
{
    auto chunk = twoSines();
    std::mt19937 noise (7);
    std::uniform_real_distribution<float> small (-0.05f, 0.05f);
    for (auto& v : chunk)
        v += small (noise);

    std::vector<float> spectrum (spectrumFloats);
    stft (chunk.data(), spectrum.data());

    // Reference: the chunk padded by 1024 mirrored samples each side (end sample not
    // repeated), periodic Hann frames every 512, a direct DFT, divided by sqrt(768).
    std::vector<double> padded (chunkLength + fftSize);
    for (int i = 0; i < (int) padded.size(); ++i)
    {
        int p = i - fftSize / 2;
        if (p < 0)
            p = -p;
        if (p >= chunkLength)
            p = 2 * (chunkLength - 1) - p;
        padded[(size_t) i] = chunk[(size_t) p];
    }
    std::vector<double> cosTable (fftSize), sinTable (fftSize), window (fftSize);
    double sumOfSquares = 0.0;
    for (int n = 0; n < fftSize; ++n)
    {
        cosTable[(size_t) n] = std::cos (2 * pi * n / fftSize);
        sinTable[(size_t) n] = std::sin (2 * pi * n / fftSize);
        window[(size_t) n] = 0.5 - 0.5 * cosTable[(size_t) n];
        sumOfSquares += window[(size_t) n] * window[(size_t) n];
    }
    const double norm = std::sqrt (sumOfSquares);

    // The frames that reach into the mirrored ends, their neighbours and a few inside.
    double worst = 0.0;
    for (int frame : { 0, 1, 2, 3, 137, 375, 612, 747, 748, 749, 750 })
    {
        std::vector<double> frameSamples (fftSize);
        for (int n = 0; n < fftSize; ++n)
            frameSamples[(size_t) n] = padded[(size_t) (frame * hopSize + n)] * window[(size_t) n];
        for (int bin = 0; bin < binCount; ++bin)
        {
            double re = 0.0, im = 0.0;
            for (int n = 0; n < fftSize; ++n)
            {
                const size_t phase = (size_t) ((bin * n) % fftSize);
                re += frameSamples[(size_t) n] * cosTable[phase];
                im -= frameSamples[(size_t) n] * sinTable[phase];
            }
            const auto got = cell (spectrum, bin, frame);
            worst = std::max ({ worst, std::abs (got.real() - re / norm), std::abs (got.imag() - im / norm) });
        }
    }
    EXPECT_LT (worst, 0.002);
}

TEST (Stft, InverseGivesTheChunkBackToItsEnds)
{
    const auto chunk = twoSines();
    std::vector<float> spectrum (spectrumFloats), back (chunkLength, 9.0f);
    stft (chunk.data(), spectrum.data());
    istft (spectrum.data(), back.data());

    for (int n = 0; n < chunkLength; ++n)
        ASSERT_NEAR (back[(size_t) n], chunk[(size_t) n], 1e-4) << "sample " << n;

    // The imaginary parts of bins 0 and 1024 are not part of a real signal's spectrum.
    for (int frame = 0; frame < frameCount; ++frame)
    {
        spectrum[(size_t) (2 * frame + 1)] = 5.0f;
        spectrum[(size_t) (2 * ((binCount - 1) * frameCount + frame) + 1)] = -5.0f;
    }
    std::vector<float> again (chunkLength);
    istft (spectrum.data(), again.data());
    EXPECT_EQ (again, back);
}
