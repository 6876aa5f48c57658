/*
 * Designs the coefficients that Biquad runs and computes the level they give at a frequency.
 * design limits its inputs, derives the terms the shapes share, fills six raw coefficients by type
 * and divides them by a0; responseDb evaluates the stored result on the unit circle, so a drawn
 * curve follows the same numbers as the sound.
 */
#include "dsp/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace vesk
{

BiquadCoeffs BiquadCoeffs::design (int type, double frequency, double gainDb, double q, double sampleRate) noexcept
{
    double f = frequency;
    // Written as a negation so that a frequency that is not a number also becomes 10 Hz.
    if (! (f >= 10.0))
        f = 10.0;
    // Keeps w below pi, so its sine and therefore alpha stay positive; at 48 kHz the limit is
    // 21600 Hz.
    if (f > 0.45 * sampleRate)
        f = 0.45 * sampleRate;

    const double w = 2.0 * 3.14159265358979323846 * f / sampleRate;
    const double cosW = std::cos (w);
    // The square root of the linear gain, hence 40 and not 20: the peak's gain at its centre is A
    // * A. For 12 dB, A is about 2 and the gain about 4.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double qq = std::clamp (q, 0.1, 20.0);
    const double alpha = std::sin (w) / (2.0 * qq);

    double b0, b1, b2, a0, a1, a2;

    switch (type)
    {
        case lowShelf:
        {
            const double s = 2.0 * std::sqrt (A) * alpha;
            b0 = A * ((A + 1.0) - (A - 1.0) * cosW + s);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
            b2 = A * ((A + 1.0) - (A - 1.0) * cosW - s);
            a0 = (A + 1.0) + (A - 1.0) * cosW + s;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
            a2 = (A + 1.0) + (A - 1.0) * cosW - s;
            break;
        }
        case highShelf:
        {
            const double s = 2.0 * std::sqrt (A) * alpha;
            b0 = A * ((A + 1.0) + (A - 1.0) * cosW + s);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
            b2 = A * ((A + 1.0) + (A - 1.0) * cosW - s);
            a0 = (A + 1.0) - (A - 1.0) * cosW + s;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
            a2 = (A + 1.0) - (A - 1.0) * cosW - s;
            break;
        }
        case highPass:
            // The three b terms add up to 0, which blocks a constant signal.
            b0 = b2 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        case lowPass:
            // The b terms and the a terms have the same sum, 2 - 2 cosW, so a constant signal
            // passes at gain 1.
            b0 = b2 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha;
            break;
        default: // peak, and any unknown type
            b0 = 1.0 + alpha * A;
            b1 = -2.0 * cosW;
            b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;
            a1 = -2.0 * cosW;
            a2 = 1.0 - alpha / A;
            break;
    }

    BiquadCoeffs c;
    // Biquad::process has no a0 term and relies on this division.
    c.b0 = b0 / a0;
    c.b1 = b1 / a0;
    c.b2 = b2 / a0;
    c.a1 = a1 / a0;
    c.a2 = a2 / a0;
    return c;
}

double BiquadCoeffs::responseDb (double frequency, double sampleRate) const noexcept
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);   // z^-1
    const std::complex<double> z2 = z1 * z1;                 // z^-2

    const auto num = b0 + b1 * z1 + b2 * z2;
    const auto den = 1.0 + a1 * z1 + a2 * z2;

    // Dividing by an infinite denominator could otherwise end at the floor below and pass for a
    // real reading.
    if (! std::isfinite (den.real()) || ! std::isfinite (den.imag()))
        return std::numeric_limits<double>::quiet_NaN();

    return 20.0 * std::log10 (std::max (std::abs (num / den), 1.0e-9));
}

} // namespace vesk
