#pragma once

#include "dsp/BiquadCoeffs.h"

namespace vesk
{

/** One second-order section with its own history, in transposed direct form II with
    64-bit state. The identity until given coefficients; changing them keeps the history.
    Allocates nothing and takes no lock, so it runs on the audio thread. */
struct Biquad
{
    BiquadCoeffs coeffs;
    double z1 = 0.0, z2 = 0.0;

    void setCoefficients (const BiquadCoeffs& c) noexcept { coeffs = c; }

    /** Clears the history, keeps the coefficients. */
    void reset() noexcept { z1 = z2 = 0.0; }

    float processSample (float input) noexcept { return (float) process (input); }

    /** One sample in and out at full precision, for chains of sections. */
    double process (double x) noexcept
    {
        const double y = coeffs.b0 * x + z1;
        z1 = coeffs.b1 * x - coeffs.a1 * y + z2;
        z2 = coeffs.b2 * x - coeffs.a2 * y;
        return y;
    }

    void processSamples (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
    }
};

} // namespace vesk
