#pragma once

#include <cstdint>
#include <vector>

namespace vesk::stems
{

/** The modified Bessel function I0, by 40 terms of its power series. */
double besselI0 (double x);

/** How many samples `count` samples at sourceRate make at targetRate (rounded), so that
    10 s at 44,100 Hz give 480,000 samples at 48,000 Hz. */
int64_t resampledLength (int64_t count, double sourceRate, double targetRate);

/** `outputs` samples at targetRate from `count` samples at sourceRate, by a windowed-sinc
    kernel (Kaiser, beta 9, 32 zero crossings each side). Output i sits at source time
    i / targetRate, so the result stays aligned with its source. When reducing the rate
    the kernel is stretched so that its cut-off follows the lower Nyquist frequency.
    Samples outside the source count as silence. Any thread. */
std::vector<float> resample (const float* source, int64_t count, double sourceRate, double targetRate,
                             int64_t outputs);

} // namespace vesk::stems
