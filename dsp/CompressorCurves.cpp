/*
 * Computes the compressor's gain change from the input level, and later applies the smoothed
 * change to both channels alike.
 */
#include "dsp/CompressorCurves.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

void CompressorCurves::gainChange (const float* l, const float* r, int n, float thr, float knee, float slope,
                                   float kneeDiv, float* change) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x = std::max (std::abs (l[i]), std::abs (r[i]));
        const float level = x > 0.000001f ? 20.0f * std::log10 (x) : -120.0f;
        const float t = level - thr;
        const float inKnee = (knee * 0.5f + t) * (knee * 0.5f + t) * slope / kneeDiv;
        // With threshold -18, knee 6 and ratio 3, a level of -18 dB gives -0.5 dB; at -15 both
        // formulas give -2, so the curve has no step.
        change[i] = 2.0f * t < -knee ? 0.0f : (2.0f * std::abs (t) <= knee ? inKnee : t * slope);
    }
}

void CompressorCurves::applyGain (const float* envelope, int n, float makeup, float* l, float* r) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float g = std::exp ((makeup + envelope[i]) * 0.11512925f);
        l[i] *= g;
        r[i] *= g;
    }
}

} // namespace vesk
