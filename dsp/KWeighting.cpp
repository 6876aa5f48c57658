/*
 * Designs the K-weighting filters for a given rate, mapping each corner frequency through a
 * tangent that is finite and positive only below half the rate; both functions therefore test the
 * corner first.
 */
#include "dsp/KWeighting.h"

#include <cmath>

namespace vesk
{
namespace
{
constexpr double pi = 3.14159265358979323846;

bool belowNyquist (double frequency, double sampleRate) noexcept
{
    return frequency < 0.5 * sampleRate;
}
} // namespace

BiquadCoeffs kWeightingShelf (double fs) noexcept
{
    constexpr double f0 = 1681.974450955533;
    BiquadCoeffs s;
    // The untouched defaults are the identity.
    if (! belowNyquist (f0, fs))
        return s;

    const double k = std::tan (pi * f0 / fs);
    const double vh = std::pow (10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    const double q = 0.7071752369554196;
    const double a0 = 1.0 + k / q + k * k;
    s.b0 = (vh + vb * k / q + k * k) / a0;
    s.b1 = 2.0 * (k * k - vh) / a0;
    s.b2 = (vh - vb * k / q + k * k) / a0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
    return s;
}

BiquadCoeffs kWeightingHighPass (double fs) noexcept
{
    constexpr double f0 = 38.13547087602444;
    BiquadCoeffs s;
    if (! belowNyquist (f0, fs))
    {
        // The other coefficients are 0 by default, so the output is silence.
        s.b0 = 0.0;
        return s;
    }

    const double k = std::tan (pi * f0 / fs);
    const double q = 0.5003270373238773;
    const double a0 = 1.0 + k / q + k * k;
    // Not divided by a0, unlike the shelf's, so the gain near half the rate is a0, slightly above
    // 1.
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
    s.a1 = 2.0 * (k * k - 1.0) / a0;
    s.a2 = (1.0 - k / q + k * k) / a0;
    return s;
}

} // namespace vesk
