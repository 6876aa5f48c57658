// Audio-thread processing and the response curve of the strip EQ.

#include "dsp/TrackEq.h"

#include "dsp/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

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

// One biquad step for left and right at once, each in one lane of an SSE2 register:
// transposed direct form II in 64-bit arithmetic, the operations in the order of the
// scalar form (y = b0 x + z1; z1 = (b1 x - a1 y) + z2; z2 = b2 x - a2 y), so each lane
// gives exactly the scalar result.
struct StereoBiquad
{
    __m128d b0, b1, b2, a1, a2, z1, z2;

    StereoBiquad() = default;
    explicit StereoBiquad (const TrackEq::BandState& s) noexcept
        : b0 (_mm_set1_pd (s.b0)), b1 (_mm_set1_pd (s.b1)), b2 (_mm_set1_pd (s.b2)), a1 (_mm_set1_pd (s.a1)),
          a2 (_mm_set1_pd (s.a2)), z1 (_mm_set_pd (s.z1[1], s.z1[0])), z2 (_mm_set_pd (s.z2[1], s.z2[0]))
    {
    }

    __m128d step (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), z1);
        z1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), z2);
        z2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }

    void store (TrackEq::BandState& s) const noexcept
    {
        _mm_storel_pd (&s.z1[0], z1);
        _mm_storeh_pd (&s.z1[1], z1);
        _mm_storel_pd (&s.z2[0], z2);
        _mm_storeh_pd (&s.z2[1], z2);
    }
};

inline __m128d loadPair (const float* left, const float* right, int i) noexcept
{
    return _mm_set_pd ((double) right[i], (double) left[i]);
}

// The pair rounded to float, as a buffer stores it: lane 0 left, lane 1 right.
inline __m128 roundPair (__m128d y) noexcept
{
    return _mm_cvtpd_ps (y);
}

inline void storePair (__m128 y, float* left, float* right, int i) noexcept
{
    left[i] = _mm_cvtss_f32 (y);
    right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, 1));
}

void runFilter (TrackEq::BandState& s, float* left, float* right, int n) noexcept
{
    StereoBiquad f (s);
    for (int i = 0; i < n; ++i)
        storePair (roundPair (f.step (loadPair (left, right, i))), left, right, i);
    f.store (s);
}

// K bands in series over one stretch, skewed by one sample a band: at step t band j
// filters sample t - j, so the K recursions run side by side instead of one after the
// other. Each band still sees exactly the samples it would see alone (rounded to float
// between bands, as a buffer pass stores them), so the output is identical.
// Kept out of line: inlined into process() by GCC 12 at -O3 the scalar form gave results
// that differ from the band-by-band form (caught by the EQ tests).
template <int K>
__attribute__ ((noinline)) void runFilterChain (TrackEq::BandState* const* chain, float* left, float* right, int n) noexcept
{
    StereoBiquad f[K];
    for (int j = 0; j < K; ++j)
        f[j] = StereoBiquad (*chain[j]);
    __m128d in[K] {};   // what each band receives, float values held as double

    for (int t = 0; t < n + K - 1; ++t)
    {
        // Last band first: it takes what the band before it produced in the previous step.
        for (int j = K - 1; j >= 0; --j)
        {
            const int i = t - j;
            if (i < 0 || i >= n)
                continue;

            const __m128 y = roundPair (f[j].step (j == 0 ? loadPair (left, right, i) : in[j]));
            if (j == K - 1)
                storePair (y, left, right, i);
            else
                in[j + 1] = _mm_cvtps_pd (y);
        }
    }

    for (int j = 0; j < K; ++j)
        f[j].store (*chain[j]);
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

void TrackEq::process (State& states, float* left, float* right, int numSamples, double sampleRate) const noexcept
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
            const auto& band = bands[b];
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
