/*
 * Converts sample rates with a windowed-sinc kernel that is tabulated once and read by linear
 * interpolation. The whole-source calls all end in resampleWindowInto, which computes each output
 * on its own from its absolute index, so no state passes from one output to the next and parts of
 * a conversion can be made in any order. resampleReach tells which source samples such a part
 * needs; it shares the Reach arithmetic with the conversion loop, and the two must stay in step or
 * a window would be read outside its bounds.
 */
#include "processing/stems/Resample.h"

#include <algorithm>
#include <cmath>

namespace vesk::stems
{

namespace
{
constexpr int zeroCrossings = 32;                  // kernel half-width in input samples
constexpr int stepsPerSample = 512;                // kernel entries per input-sample distance
constexpr int kernelReach = zeroCrossings * stepsPerSample;   // 16,384
constexpr double kaiserBeta = 9.0;

// 16,386 entries: the last two are 0 and let the interpolation read one past any distance used.
const std::vector<float>& kernel()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // concurrent conversions can share the table without a lock.
    static const std::vector<float> table = [] {
        const double pi = 3.14159265358979323846;
        const double i0Beta = besselI0 (kaiserBeta);
        std::vector<float> k ((size_t) kernelReach + 2);
        for (size_t i = 0; i < k.size(); ++i)
        {
            const double t = (double) i / stepsPerSample;
            // The first entry, at distance 0, would be 0 / 0; the limit of the sinc there is 1.
            const double sinc = t < 1e-9 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double x = t / zeroCrossings;
            const double window = x >= 1.0 ? 0.0 : besselI0 (kaiserBeta * std::sqrt (1.0 - x * x)) / i0Beta;
            k[i] = (float) (sinc * window);
        }
        return k;
    }();
    return table;
}
} // namespace

double besselI0 (double x)
{
    // Each term is the previous one times (x / 2k) squared, which avoids computing powers and
    // factorials that would grow large separately.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

int64_t resampledLength (int64_t count, double sourceRate, double targetRate)
{
    return (int64_t) std::llround ((double) count * targetRate / sourceRate);
}

std::vector<float> resample (const float* source, int64_t count, double sourceRate, double targetRate,
                             int64_t outputs)
{
    std::vector<float> out ((size_t) std::max<int64_t> (0, outputs));
    resampleInto (source, count, sourceRate, targetRate, 0, outputs, out.data());
    return out;
}

void resampleInto (const float* source, int64_t count, double sourceRate, double targetRate, int64_t first,
                   int64_t outputs, float* target)
{
    resampleWindowInto (source, 0, count, sourceRate, targetRate, first, outputs, target);
}

namespace
{
// The geometry of one conversion. When reducing the rate, scale falls below 1 and half grows to
// cover the stretched kernel: from 96,000 to 48,000 Hz, scale is 0.5, step is 2 and half is 64.
// When raising it, scale stays 1 and half is 32.
struct Reach
{
    double scale, step;
    int half;

    Reach (double sourceRate, double targetRate)
        : scale (std::min (1.0, targetRate / sourceRate)),
          step (sourceRate / targetRate),
          half ((int) std::ceil (zeroCrossings / scale))
    {
    }

    int64_t base (int64_t output) const { return (int64_t) std::floor (step * (double) output); }
};
} // namespace

// Takes the lowest sample of the first output and the highest of the last, with `to` exclusive. At
// 96,000 to 48,000 Hz, output 100 alone sits at source sample 200 and gives 137 .. 265, which is
// 128 samples. Zero outputs are treated as one, and a range wholly past the source comes out
// empty, not negative.
void resampleReach (int64_t count, double sourceRate, double targetRate, int64_t first, int64_t outputs,
                    int64_t& from, int64_t& to)
{
    const Reach reach (sourceRate, targetRate);
    from = std::max<int64_t> (0, reach.base (first) + 1 - reach.half);
    to = std::min<int64_t> (count, reach.base (first + std::max<int64_t> (1, outputs) - 1) + reach.half + 1);
    to = std::max (from, to);
}

void resampleWindowInto (const float* window, int64_t windowFirst, int64_t count, double sourceRate, double targetRate,
                         int64_t first, int64_t outputs, float* target)
{
    const auto& k = kernel();
    const Reach reach (sourceRate, targetRate);
    const double scale = reach.scale;
    const int half = reach.half;
    const double step = reach.step;

    for (int64_t n = 0; n < outputs; ++n)
    {
        // Computed from the absolute index instead of adding step repeatedly, so rounding does not
        // build up and a part gives the same samples as the whole.
        const double pos = step * (double) (first + n);
        const auto base = (int64_t) std::floor (pos);
        double sum = 0.0;
        const int64_t from = std::max<int64_t> (0, base + 1 - half);
        const int64_t to = std::min<int64_t> (count - 1, base + half);
        for (int64_t idx = from; idx <= to; ++idx)
        {
            // The distance in table entries: at 44,100 to 48,000 Hz, output 1 sits at 0.91875, so
            // source sample 1 is 41.6 entries away and is weighted between entries 41 and 42.
            const double d = std::abs ((double) idx - pos) * scale * stepsPerSample;
            // half is rounded up, so an outer sample can fall beyond the kernel; skipping it also
            // keeps m + 1 inside the table.
            if (d >= kernelReach)
                continue;
            const auto m = (size_t) d;
            const double f = d - (double) m;
            const double weight = (double) k[m] * (1.0 - f) + (double) k[m + 1] * f;
            sum += weight * (double) window[idx - windowFirst];
        }
        // Stretching the kernel by 1 / scale raises the sum of its weights by about as much; this
        // brings the gain back to 1.
        target[n] = (float) (sum * scale);
    }
}

} // namespace vesk::stems
