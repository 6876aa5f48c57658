/*
 * Prepares audio for pitch analysis and estimates the pitch of one frame. toAnalysisRate
 * low-passes the samples and brings them to analysisRate; estimatePitch expects a frame at that
 * rate, since it turns a lag in samples into a frequency by dividing analysisRate by it. The
 * estimate compares a window with delayed copies of itself and takes the first delay at which they
 * nearly match, in the way of the YIN method.
 */
#include "processing/voices/Pitch.h"

#include "dsp/Biquad.h"
#include "dsp/TrackEq.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::voices
{
namespace
{
constexpr int window = 512;
constexpr int maxLag = pitchFrameLength - window;   // 267
constexpr int minLag = 32;                           // 500 Hz
constexpr double threshold = 0.15;
} // namespace

std::vector<float> toAnalysisRate (const float* samples, juce::int64 count, double rate)
{
    // Written as ! (rate > 0.0) so that a NaN rate is refused as well.
    if (samples == nullptr || count <= 0 || ! (rate > 0.0) || ! std::isfinite (rate))
        return {};

    std::vector<float> filtered (samples, samples + count);
    // The cut-off is 3,500 Hz, or 0.45 of the rate below about 7,778 Hz, which keeps it under the
    // Nyquist frequency.
    const auto lowPass = BiquadCoeffs::design (TrackEq::lowPass, std::min (0.45 * rate, 3500.0), 0.0,
                                               1.4142135 / 2.0, rate);
    // Two passes of the same section double the slope; each starts with a fresh Biquad, so the
    // first pass's state does not leak into the second.
    for (int pass = 0; pass < 2; ++pass)
    {
        Biquad section;
        section.setCoefficients (lowPass);
        for (auto& s : filtered)
            s = section.processSample (s);
    }

    const auto outLength = (juce::int64) ((double) count * analysisRate / rate);
    std::vector<float> out ((size_t) std::max ((juce::int64) 0, outLength));
    const auto last = count - 1;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double position = (double) i * rate / analysisRate;
        const auto index = (juce::int64) position;
        const auto fraction = (float) (position - (double) index);
        // At the end both indices stop at the last sample, which is then held instead of reading
        // past the buffer.
        const auto a = filtered[(size_t) std::min (index, last)];
        const auto b = filtered[(size_t) std::min (index + 1, last)];
        out[i] = a + fraction * (b - a);
    }
    return out;
}

// Reads pitchFrameLength samples from x, the furthest being x[window - 1 + maxLag]. Returns 0 when
// no lag falls below the threshold.
float estimatePitch (const float* x) noexcept
{
    // Difference of the window with itself at each lag, then normalised by its running mean.
    std::array<double, maxLag + 1> d {};
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        double sum = 0.0;
        for (int j = 0; j < window; ++j)
        {
            const double diff = (double) x[j] - (double) x[j + tau];
            sum += diff * diff;
        }
        d[(size_t) tau] = sum;
    }

    std::array<double, maxLag + 1> normalised {};
    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        running += d[(size_t) tau];
        // Silence has no difference at any lag; the value 1 keeps it above the threshold, so it
        // gives no pitch.
        normalised[(size_t) tau] = running > 0.0 ? tau * d[(size_t) tau] / running : 1.0;
    }

    // The first dip under the threshold is taken, not the deepest, because multiples of the period
    // match as well and would give a pitch an octave or more too low.
    int tau = minLag;
    while (tau < maxLag && normalised[(size_t) tau] >= threshold)
        ++tau;
    if (tau >= maxLag)
        return 0.0f;

    // The bottom of the dip, then a parabola through it and its neighbours.
    while (tau + 1 < maxLag && normalised[(size_t) tau] > normalised[(size_t) tau + 1])
        ++tau;

    const double before = normalised[(size_t) tau - 1], at = normalised[(size_t) tau], after = normalised[(size_t) tau + 1];
    double lag = tau;
    // With 0.10, 0.04 and 0.06 around lag 100, bend is 0.08 and the lag becomes 100.25. Three
    // nearly level points have no usable bottom, so the whole lag is kept.
    const double bend = after + before - 2.0 * at;
    if (std::abs (bend) > 1.0e-9)
        lag += (before - after) * 0.5 / bend;

    return (float) (analysisRate / lag);
}

} // namespace vesk::voices
