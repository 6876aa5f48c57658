// Audio-thread processing and the response curve of the strip EQ.

#include "dsp/TrackEq.h"

#include "dsp/BiquadCoeffs.h"

#include <algorithm>
#include <cmath>

#include <immintrin.h>

namespace vesk
{

namespace
{
constexpr int subBlock = 64;
constexpr float flatDb = 0.01f;
constexpr float glide = 0.3f;

// A band's type is handed to the biquad design as it is.
static_assert ((int) TrackEq::peak == BiquadCoeffs::peak && (int) TrackEq::lowShelf == BiquadCoeffs::lowShelf
               && (int) TrackEq::highShelf == BiquadCoeffs::highShelf
               && (int) TrackEq::highPass == BiquadCoeffs::highPass && (int) TrackEq::lowPass == BiquadCoeffs::lowPass);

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

// K bands in series over one stretch, skewed by one sample a band: at step t band j
// filters sample t - j, so the K recursions run side by side instead of one after the
// other. Each band still sees exactly the samples it would see alone (rounded to float
// between bands, as a buffer pass stores them), so the output is identical. G strips'
// chains of K bands run in the same steps: each strip's arithmetic is that of its chain
// alone, the G chains only give the processor more independent work per step.
// Kept out of line: inlined into process() by GCC 12 at -O3 the scalar form gave results
// that differ from the band-by-band form (caught by the EQ tests).
template <int K, int G>
__attribute__ ((noinline)) void runFilterChains (TrackEq::BandState* const (*chains)[4], float* const* left,
                                                 float* const* right, int n) noexcept
{
    StereoBiquad f[G][K];
    for (int g = 0; g < G; ++g)
        for (int j = 0; j < K; ++j)
            f[g][j] = StereoBiquad (*chains[g][j]);
    __m128d in[G][K] {};   // what each band receives, float values held as double

    for (int t = 0; t < n + K - 1; ++t)
    {
        // Last band first: it takes what the band before it produced in the previous step.
        for (int j = K - 1; j >= 0; --j)
        {
            const int i = t - j;
            if (i < 0 || i >= n)
                continue;

            for (int g = 0; g < G; ++g)
            {
                const __m128 y = roundPair (f[g][j].step (j == 0 ? loadPair (left[g], right[g], i) : in[g][j]));
                if (j == K - 1)
                    storePair (y, left[g], right[g], i);
                else
                    in[g][j + 1] = _mm_cvtps_pd (y);
            }
        }
    }

    for (int g = 0; g < G; ++g)
        for (int j = 0; j < K; ++j)
            f[g][j].store (*chains[g][j]);
}

// One band of four strips in the eight lanes of AVX-512 registers, lanes 2g and 2g + 1
// holding strip g's left and right: each lane does exactly the operations of
// StereoBiquad, in the same order and rounding (this file is built without fused
// multiply-add), so the samples are the same on every processor.
struct WideBand
{
    __m512d b0, b1, b2, a1, a2, z1, z2;
};

__attribute__ ((target ("avx512f"), always_inline)) inline __m256 wideStep (WideBand& f, __m512d x) noexcept
{
    const __m512d y = _mm512_add_pd (_mm512_mul_pd (f.b0, x), f.z1);
    f.z1 = _mm512_add_pd (_mm512_sub_pd (_mm512_mul_pd (f.b1, x), _mm512_mul_pd (f.a1, y)), f.z2);
    f.z2 = _mm512_sub_pd (_mm512_mul_pd (f.b2, x), _mm512_mul_pd (f.a2, y));
    return _mm512_cvtpd_ps (y);
}

// Step t of the skewed chains (see runFilterChains); unchecked where every band has a
// sample (K - 1 <= t < n).
template <int K, bool checked>
__attribute__ ((target ("avx512f"), always_inline)) inline void wideSteps (WideBand (&f)[K], __m256 (&in)[K],
                                                                          float* const* l, float* const* r, int t,
                                                                          int n) noexcept
{
#pragma GCC unroll 4
    for (int j = K - 1; j >= 0; --j)
    {
        const int i = t - j;
        if (checked && (i < 0 || i >= n))
            continue;

        const __m256 x = j == 0 ? _mm256_set_ps (r[3][i], l[3][i], r[2][i], l[2][i], r[1][i], l[1][i], r[0][i], l[0][i])
                                : in[j];
        const __m256 y = wideStep (f[j], _mm512_cvtps_pd (x));
        if (j < K - 1)
        {
            in[j + 1] = y;
            continue;
        }

        alignas (32) float out[8];
        _mm256_store_ps (out, y);
        for (int g = 0; g < 4; ++g)
        {
            l[g][i] = out[2 * g];
            r[g][i] = out[2 * g + 1];
        }
    }
}

// Four strips' chains of K bands at once; missing strips run on silence in a spare
// buffer.
template <int K>
__attribute__ ((target ("avx512f"), noinline)) void runFilterChainsWide (TrackEq::BandState* const (*chains)[4],
                                                                         float* const* left, float* const* right,
                                                                         int count, int n) noexcept
{
    float spare[subBlock];
    if (count < 4)
        std::fill (spare, spare + subBlock, 0.0f);
    float* l[4];
    float* r[4];
    for (int g = 0; g < 4; ++g)
    {
        l[g] = g < count ? left[g] : spare;
        r[g] = g < count ? right[g] : spare;
    }

    WideBand f[K];
    __m256 in[K];
    for (int j = 0; j < K; ++j)
    {
        alignas (64) double c[7][8] {};
        for (int g = 0; g < count; ++g)
        {
            const auto& s = *chains[g][j];
            for (int ch = 0; ch < 2; ++ch)
            {
                const int lane = 2 * g + ch;
                c[0][lane] = s.b0;
                c[1][lane] = s.b1;
                c[2][lane] = s.b2;
                c[3][lane] = s.a1;
                c[4][lane] = s.a2;
                c[5][lane] = s.z1[ch];
                c[6][lane] = s.z2[ch];
            }
        }
        f[j] = { _mm512_load_pd (c[0]), _mm512_load_pd (c[1]), _mm512_load_pd (c[2]), _mm512_load_pd (c[3]),
                 _mm512_load_pd (c[4]), _mm512_load_pd (c[5]), _mm512_load_pd (c[6]) };
        in[j] = _mm256_setzero_ps();
    }

    int t = 0;
    for (; t < std::min (K - 1, n + K - 1); ++t)
        wideSteps<K, true> (f, in, l, r, t, n);
    for (; t < n; ++t)
        wideSteps<K, false> (f, in, l, r, t, n);
    for (; t < n + K - 1; ++t)
        wideSteps<K, true> (f, in, l, r, t, n);

    for (int j = 0; j < K; ++j)
    {
        alignas (64) double s1[8], s2[8];
        _mm512_store_pd (s1, f[j].z1);
        _mm512_store_pd (s2, f[j].z2);
        for (int g = 0; g < count; ++g)
            for (int ch = 0; ch < 2; ++ch)
            {
                chains[g][j]->z1[ch] = s1[2 * g + ch];
                chains[g][j]->z2[ch] = s2[2 * g + ch];
            }
    }
}

// Whether this processor (and its system) runs AVX-512; tests may turn the wide form off
// to compare it with the SSE2 one.
bool processorHasWideVectors() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f");
}

const bool hasWideVectors = processorHasWideVectors();
std::atomic<bool> wideVectorsAllowed { true };

template <int K>
void runChainsOf (TrackEq::BandState* const (*chains)[4], float* const* left, float* const* right, int count,
                  int n) noexcept
{
    const bool wide = hasWideVectors && wideVectorsAllowed.load (std::memory_order_relaxed);
    for (int done = 0; done < count;)
    {
        const int g = std::min (count - done, 4);
        const auto* c = chains + done;
        if (wide && g >= 2)   // one strip alone is quicker in SSE2 than in a quarter of the lanes
            runFilterChainsWide<K> (c, left + done, right + done, g, n);
        else
            switch (g)
            {
                case 1: runFilterChains<K, 1> (c, left + done, right + done, n); break;
                case 2: runFilterChains<K, 2> (c, left + done, right + done, n); break;
                case 3: runFilterChains<K, 3> (c, left + done, right + done, n); break;
                default: runFilterChains<K, 4> (c, left + done, right + done, n); break;
            }
        done += g;
    }
}

void runFilters (int bands, TrackEq::BandState* const (*chains)[4], float* const* left, float* const* right,
                 int count, int n) noexcept
{
    switch (bands)
    {
        case 1: runChainsOf<1> (chains, left, right, count, n); break;
        case 2: runChainsOf<2> (chains, left, right, count, n); break;
        case 3: runChainsOf<3> (chains, left, right, count, n); break;
        case 4: runChainsOf<4> (chains, left, right, count, n); break;
        default: break;
    }
}

bool anyBandActive (const TrackEq& eq) noexcept
{
    if (! eq.enabled.load (std::memory_order_relaxed))
        return false;

    for (auto& band : eq.bands)
        if (band.on.load (std::memory_order_relaxed)
            && (isPassType (band.type.load (std::memory_order_relaxed))
                || std::abs (band.gain.load (std::memory_order_relaxed)) > flatDb))
            return true;
    return false;
}

// Moves each band's gliding settings on by one sub-block and designs what changed; the
// bands that filter go to chain in order. Returns their count.
int prepareSubBlock (const TrackEq& eq, TrackEq::State& states, TrackEq::BandState* (&chain)[4],
                     double sampleRate) noexcept
{
    int chainLength = 0;

    for (size_t b = 0; b < eq.bands.size(); ++b)
    {
        const auto& band = eq.bands[b];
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
               && s.smoothGain == s.designedGain && s.smoothQ == s.designedQ && sampleRate == s.designedRate))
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
    return chainLength;
}
} // namespace

void TrackEq::process (State& states, float* left, float* right, int numSamples, double sampleRate) const noexcept
{
    const Strip one { this, &states, left, right };
    processGroup (&one, 1, numSamples, sampleRate);
}

void TrackEq::processGroup (const Strip* strips, int count, int numSamples, double sampleRate) noexcept
{
    // The strips whose EQ filters; the others are left untouched with their state cleared.
    const Strip* active[maxGroup];
    int numActive = 0;
    for (int k = 0; k < std::min (count, maxGroup); ++k)
    {
        if (anyBandActive (*strips[k].eq))
        {
            active[numActive++] = strips + k;
            continue;
        }

        for (auto& s : *strips[k].states)
        {
            clearFilter (s);
            s.smoothGain = 0.0f;
            s.designed = false;
        }
    }

    for (int pos = 0; pos < numSamples; pos += subBlock)
    {
        const int n = std::min (subBlock, numSamples - pos);

        // Strips with the same number of filtering bands run side by side.
        BandState* chains[5][maxGroup][4];
        float* lefts[5][maxGroup];
        float* rights[5][maxGroup];
        int counts[5] {};
        for (int k = 0; k < numActive; ++k)
        {
            BandState* chain[4];
            const int bands = prepareSubBlock (*active[k]->eq, *active[k]->states, chain, sampleRate);
            const int at = counts[bands]++;
            std::copy (chain, chain + 4, chains[bands][at]);
            lefts[bands][at] = active[k]->left + pos;
            rights[bands][at] = active[k]->right + pos;
        }

        for (int bands = 1; bands <= 4; ++bands)
            if (counts[bands] > 0)
                runFilters (bands, chains[bands], lefts[bands], rights[bands], counts[bands], n);
    }
}

void TrackEq::allowWideVectors (bool allowed) noexcept
{
    wideVectorsAllowed.store (allowed, std::memory_order_relaxed);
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
