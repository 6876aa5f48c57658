#include "dsp/SincKernel.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr double attenuationDb = 100.0;
constexpr double passEdge = 0.9;   // of the output's Nyquist frequency
constexpr double pi = 3.14159265358979323846;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k)
    {
        const double t = x / (2.0 * k);
        term *= t * t;
        sum += term;
        if (term < sum * 1.0e-17)
            break;
    }
    return sum;
}
} // namespace

void SincKernel::prepare (double ratio)
{
    // Kaiser's design: the transition runs from passEdge to 1 of the output's Nyquist
    // frequency, measured in radians per input sample.
    const double transition = pi * (1.0 - passEdge) / ratio;
    const double beta = 0.1102 * (attenuationDb - 8.7);
    const int length = (int) std::ceil ((attenuationDb - 7.95) / (2.285 * transition));
    half = length / 2 + 1;
    taps = 2 * half;

    const double cutoff = (1.0 + passEdge) * 0.5 / ratio;   // of the input's Nyquist frequency
    const double window = besselI0 (beta);
    table.assign ((size_t) (phases + 1) * (size_t) taps, 0.0f);

    std::vector<double> h ((size_t) taps);
    for (int p = 0; p <= phases; ++p)
    {
        const double frac = (double) p / phases;
        float* row = table.data() + (size_t) p * (size_t) taps;
        double sum = 0.0;
        std::fill (h.begin(), h.end(), 0.0);
        for (int j = 0; j < taps; ++j)
        {
            // Tap j reads input i - half + 1 + j for the position i + frac.
            const double u = (double) (j - half + 1) - frac;
            const double r = u / (double) half;
            if (std::abs (r) >= 1.0)
                continue;
            const double x = cutoff * u;
            const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
            h[(size_t) j] = cutoff * sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) / window;
            sum += h[(size_t) j];
        }
        // Unity gain at DC for every phase.
        for (int j = 0; j < taps; ++j)
            row[j] = (float) (h[(size_t) j] / sum);
    }
}

float SincKernel::at (const float* from, double frac) const noexcept
{
    const double index = frac * phases;
    const int p = (int) index;
    const float f = (float) (index - p);
    const float* a = table.data() + (size_t) p * (size_t) taps;
    const float* b = a + taps;

    double sumA = 0.0, sumB = 0.0;
    for (int j = 0; j < taps; ++j)
    {
        sumA += (double) (from[j] * a[j]);
        sumB += (double) (from[j] * b[j]);
    }
    return (float) (sumA + f * (sumB - sumA));
}

} // namespace vesk
