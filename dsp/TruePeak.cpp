#include "dsp/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk
{

namespace
{
// The four-times oversampling low-pass: a Kaiser-windowed sinc of 65 taps (beta 8, cut-off
// at 0.95 of the input's Nyquist frequency) as phases on the quarter samples, each scaled
// to unity gain at DC. It oversamples as the Recommendation's 48-tap filter does, but its
// phases include the half sample where a quarter-rate tone peaks, and it rings less near
// the top of the band, where the 48-tap filter over-reads noise. The phase on the samples
// themselves gives them back within the pass band, so the samples stand in for it and
// only the three phases between them are computed (sixteen taps each).
constexpr int phases = 3;

constexpr float coefficients[phases][TruePeak::taps] = {
    { -1.966948258e-04f, 1.548664120e-03f, -5.806634923e-03f, 1.571219644e-02f, -3.491512061e-02f, 6.890216477e-02f, -1.324127647e-01f, 3.224821438e-01f, 8.610847342e-01f, -1.290527967e-01f, 4.380710074e-02f, -1.397438382e-02f, 2.826409211e-03f, 3.869159364e-04f, -6.294537024e-04f, 2.375201398e-04f },
    { -1.559130944e-04f, 1.208752456e-03f, -4.968815272e-03f, 1.485575347e-02f, -3.658918373e-02f, 8.092696612e-02f, -1.807161003e-01f, 6.254385404e-01f, 6.254385404e-01f, -1.807161003e-01f, 8.092696612e-02f, -3.658918373e-02f, 1.485575347e-02f, -4.968815272e-03f, 1.208752456e-03f, -1.559130944e-04f },
    { 2.375201398e-04f, -6.294537024e-04f, 3.869159364e-04f, 2.826409211e-03f, -1.397438382e-02f, 4.380710074e-02f, -1.290527967e-01f, 8.610847342e-01f, 3.224821438e-01f, -1.324127647e-01f, 6.890216477e-02f, -3.491512061e-02f, 1.571219644e-02f, -5.806634923e-03f, 1.548664120e-03f, -1.966948258e-04f },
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
            const float e = std::abs (oversampled[2][i]);
            const float ab = a > b ? a : b, cd = c > d ? c : d;
            const float abe = ab > e ? ab : e;
            o[i] = abe > cd ? abe : cd;
        }
        keepHistory (count);
    }
}

} // namespace vesk
