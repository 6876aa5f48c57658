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

/** Outputs first .. first + outputs - 1 of resample, written to target: the same samples,
    so that parts of one conversion can be made on several threads. */
void resampleInto (const float* source, int64_t count, double sourceRate, double targetRate, int64_t first,
                   int64_t outputs, float* target);

/** The source samples from .. to - 1 (within 0 .. count) that outputs first .. first +
    outputs - 1 of resample read. */
void resampleReach (int64_t count, double sourceRate, double targetRate, int64_t first, int64_t outputs,
                    int64_t& from, int64_t& to);

/** resampleInto from a part of the source: window holds source samples windowFirst
    onwards and must cover resampleReach of the outputs. The same samples as from the
    whole source, so that a long source can be converted a part at a time. */
void resampleWindowInto (const float* window, int64_t windowFirst, int64_t count, double sourceRate, double targetRate,
                         int64_t first, int64_t outputs, float* target);

} // namespace vesk::stems
