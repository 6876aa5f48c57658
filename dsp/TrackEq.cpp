// Audio-thread processing and the response curve of the strip EQ.

#include "dsp/TrackEq.h"

#include "dsp/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr int subBlock = 64;
constexpr float flatDb = 0.01f;
constexpr float glide = 0.3f;

bool isPassType (int type) noexcept
{
    return type == TrackEq::highPass || type == TrackEq::lowPass;
}

void clearFilter (TrackEq::BandState& s) noexcept
{
    s.z1[0] = s.z1[1] = 0.0;
    s.z2[0] = s.z2[1] = 0.0;
}

// Transposed direct form II, 64-bit state and arithmetic. Left and right run in the same
// loop (their states are separate, so the result is that of one channel after the other)
// so that the two recursions overlap in the processor.
void runFilter (TrackEq::BandState& s, float* left, float* right, int n) noexcept
{
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    double l1 = s.z1[0], l2 = s.z2[0], r1 = s.z1[1], r2 = s.z2[1];

    for (int i = 0; i < n; ++i)
    {
        const double xl = left[i];
        const double xr = right[i];
        const double yl = b0 * xl + l1;
        const double yr = b0 * xr + r1;
        l1 = b1 * xl - a1 * yl + l2;
        r1 = b1 * xr - a1 * yr + r2;
        l2 = b2 * xl - a2 * yl;
        r2 = b2 * xr - a2 * yr;
        left[i] = (float) yl;
        right[i] = (float) yr;
    }

    s.z1[0] = l1;
    s.z2[0] = l2;
    s.z1[1] = r1;
    s.z2[1] = r2;
}
// K bands in series over one stretch, skewed by one sample a band: at step t band j
// filters sample t - j, so the K recursions run side by side instead of one after the
// other. Each band still sees exactly the samples it would see alone (rounded to float
// between bands, as a buffer pass stores them), so the output is identical.
// Kept out of line: inlined into process() by GCC 12 at -O3 it gave results that differ
// from the band-by-band form (caught by the EQ tests); out of line they are identical.
template <int K>
__attribute__ ((noinline)) void runFilterChain (TrackEq::BandState* const* chain, float* left, float* right, int n) noexcept
{
    double b0[K], b1[K], b2[K], a1[K], a2[K], l1[K], l2[K], r1[K], r2[K];
    float inL[K] {}, inR[K] {};   // what each band receives, stored as float like a buffer

    for (int j = 0; j < K; ++j)
    {
        const auto& s = *chain[j];
        b0[j] = s.b0; b1[j] = s.b1; b2[j] = s.b2; a1[j] = s.a1; a2[j] = s.a2;
        l1[j] = s.z1[0]; l2[j] = s.z2[0]; r1[j] = s.z1[1]; r2[j] = s.z2[1];
    }

    for (int t = 0; t < n + K - 1; ++t)
    {
        // Last band first: it takes what the band before it produced in the previous step.
        for (int j = K - 1; j >= 0; --j)
        {
            const int i = t - j;
            if (i < 0 || i >= n)
                continue;

            const double xl = (double) (j == 0 ? left[i] : inL[j]);
            const double xr = (double) (j == 0 ? right[i] : inR[j]);
            const double yl = b0[j] * xl + l1[j];
            const double yr = b0[j] * xr + r1[j];
            l1[j] = b1[j] * xl - a1[j] * yl + l2[j];
            r1[j] = b1[j] * xr - a1[j] * yr + r2[j];
            l2[j] = b2[j] * xl - a2[j] * yl;
            r2[j] = b2[j] * xr - a2[j] * yr;

            if (j == K - 1)
            {
                left[i] = (float) yl;
                right[i] = (float) yr;
            }
            else
            {
                inL[j + 1] = (float) yl;
                inR[j + 1] = (float) yr;
            }
        }
    }

    for (int j = 0; j < K; ++j)
    {
        auto& s = *chain[j];
        s.z1[0] = l1[j]; s.z2[0] = l2[j]; s.z1[1] = r1[j]; s.z2[1] = r2[j];
    }
}

void runFilters (TrackEq::BandState* const* chain, int count, float* left, float* right, int n) noexcept
{
    switch (count)
    {
        case 1: runFilter (*chain[0], left, right, n); break;
        case 2: runFilterChain<2> (chain, left, right, n); break;
        case 3: runFilterChain<3> (chain, left, right, n); break;
        case 4: runFilterChain<4> (chain, left, right, n); break;
        default: break;
    }
}
} // namespace

void TrackEq::process (float* left, float* right, int numSamples, double sampleRate) noexcept
{
    bool anyActive = false;

    if (enabled.load (std::memory_order_relaxed))
    {
        for (auto& band : bands)
        {
            if (band.on.load (std::memory_order_relaxed)
                && (isPassType (band.type.load (std::memory_order_relaxed))
                    || std::abs (band.gain.load (std::memory_order_relaxed)) > flatDb))
            {
                anyActive = true;
                break;
            }
        }
    }

    if (! anyActive)
    {
        for (auto& s : states)
        {
            clearFilter (s);
            s.smoothGain = 0.0f;
            s.designed = false;
        }
        return;
    }

    for (int pos = 0; pos < numSamples; pos += subBlock)
    {
        const int n = std::min (subBlock, numSamples - pos);
        BandState* chain[4];
        int chainLength = 0;

        for (size_t b = 0; b < bands.size(); ++b)
        {
            auto& band = bands[b];
            auto& s = states[b];

            const bool on = band.on.load (std::memory_order_relaxed);
            const int type = band.type.load (std::memory_order_relaxed);
            const float freq = band.freq.load (std::memory_order_relaxed);
            const float gain = band.gain.load (std::memory_order_relaxed);
            const float q = band.q.load (std::memory_order_relaxed);

            if (! on)
            {
                clearFilter (s);
                s.smoothGain = 0.0f;
                s.smoothFreq = freq;
                s.smoothQ = q;
                s.designed = false;
                continue;
            }

            if (! isPassType (type) && std::abs (gain) <= flatDb && std::abs (s.smoothGain) <= flatDb)
            {
                clearFilter (s);
                s.smoothFreq = freq;
                s.smoothGain = gain;
                s.smoothQ = q;
                s.designed = false;
                continue;
            }

            if (! s.designed)
            {
                s.smoothFreq = freq;
                s.smoothGain = gain;
                s.smoothQ = q;
            }
            else
            {
                // The frequency glides on a log scale; a value that has no logarithm jumps.
                // (in double, so that a settled value maps exactly onto itself).
                if (s.smoothFreq > 0.0f && freq > 0.0f)
                {
                    const double logF = std::log ((double) s.smoothFreq);
                    s.smoothFreq = (float) std::exp (logF + 0.3 * (std::log ((double) freq) - logF));
                }
                else
                {
                    s.smoothFreq = freq;
                }

                s.smoothGain += glide * (gain - s.smoothGain);
                s.smoothQ += glide * (q - s.smoothQ);
            }

            if (! (s.designed && type == s.designedType && s.smoothFreq == s.designedFreq
                   && s.smoothGain == s.designedGain && s.smoothQ == s.designedQ
                   && sampleRate == s.designedRate))
            {
                const auto c = BiquadCoeffs::design (type, s.smoothFreq, s.smoothGain, s.smoothQ, sampleRate);
                s.b0 = c.b0;
                s.b1 = c.b1;
                s.b2 = c.b2;
                s.a1 = c.a1;
                s.a2 = c.a2;
                s.designedType = type;
                s.designedFreq = s.smoothFreq;
                s.designedGain = s.smoothGain;
                s.designedQ = s.smoothQ;
                s.designedRate = sampleRate;
                s.designed = true;
            }

            chain[chainLength++] = &s;
        }

        runFilters (chain, chainLength, left + pos, right + pos, n);
    }
}

double TrackEq::responseDb (double frequency, double sampleRate) const noexcept
{
    if (! enabled.load())
        return 0.0;

    double total = 0.0;
    for (auto& band : bands)
        if (band.on.load())
            total += BiquadCoeffs::design (band.type.load(), band.freq.load(), band.gain.load(), band.q.load(), sampleRate)
                         .responseDb (frequency, sampleRate);

    return total;
}

} // namespace vesk
