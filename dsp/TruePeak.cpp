#include "dsp/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vesk
{

namespace
{
// ITU-R BS.1770-4 Annex 2, the interpolating filter's four phases as the Recommendation
// tabulates them. Phase p, tap k is h[4k + p] of the 48-tap filter, whose centre lies
// between h[23] and h[24]: the value that phase p computes at input n lies at
// n - 6 + (2p + 1) / 8.
constexpr float coefficients[4][TruePeak::taps] = {
    { 0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
      0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f },
    { -0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
      0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f },
    { -0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
      0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f },
    { -0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
      0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f },
};

constexpr int historyLength = TruePeak::taps - 1;
} // namespace

void TruePeak::reset() noexcept
{
    std::fill (std::begin (work), std::end (work), 0.0f);
}

// Twice the vector width where the processor has AVX2. Not under ThreadSanitizer: the
// loader runs the clones' (instrumented) resolver before the sanitizer's runtime is up.
#if defined(__SANITIZE_THREAD__)
 #define QUILLORY_AVX2_CLONES
#else
 #define QUILLORY_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#endif

QUILLORY_AVX2_CLONES
void TruePeak::oversample (const float* x, int n) noexcept
{
    std::memcpy (work + historyLength, x, sizeof (float) * (size_t) n);

    // Tap by tap over the whole chunk, so that the inner loops vectorise.
    for (int p = 0; p < phases; ++p)
    {
        float* y = oversampled[p];
        std::fill (y, y + n, 0.0f);
        for (int k = 0; k < taps; ++k)
        {
            const float c = coefficients[p][k];
            const float* from = work + historyLength - k;
            for (int i = 0; i < n; ++i)
                y[i] += c * from[i];
        }
    }
}

void TruePeak::keepHistory (int n) noexcept
{
    std::memmove (work, work + n, sizeof (float) * historyLength);
}

float TruePeak::process (const float* x, int n) noexcept
{
    constexpr int lanes = 8;
    float m[lanes] {};
    for (int done = 0; done < n; done += chunk)
    {
        const int count = std::min (chunk, n - done);
        segmentLevels (x + done, levels, count);

        // Per lane, so that the maximum vectorises.
        int i = 0;
        for (; i + lanes <= count; i += lanes)
            for (int k = 0; k < lanes; ++k)
                m[k] = levels[i + k] > m[k] ? levels[i + k] : m[k];
        for (; i < count; ++i)
            m[0] = levels[i] > m[0] ? levels[i] : m[0];
    }
    return *std::max_element (std::begin (m), std::end (m));
}

void TruePeak::segmentLevels (const float* x, float* out, int n) noexcept
{
    for (int done = 0; done < n; done += chunk)
    {
        const int count = std::min (chunk, n - done);
        oversample (x + done, count);

        float* o = out + done;
        const float* before = work + historyLength - delay;
        for (int i = 0; i < count; ++i)
        {
            const float a = std::abs (before[i]), b = std::abs (before[i + 1]);
            const float c = std::abs (oversampled[0][i]), d = std::abs (oversampled[1][i]);
            const float e = std::abs (oversampled[2][i]), f = std::abs (oversampled[3][i]);
            const float ab = a > b ? a : b, cd = c > d ? c : d, ef = e > f ? e : f;
            const float abcd = ab > cd ? ab : cd;
            o[i] = abcd > ef ? abcd : ef;
        }
        keepHistory (count);
    }
}

} // namespace vesk
