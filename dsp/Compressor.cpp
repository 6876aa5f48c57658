#include "dsp/Compressor.h"

#include "dsp/CompressorCurves.h"
#include "dsp/MeterAtomic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <xmmintrin.h>

namespace vesk
{

namespace
{
// Samples per pass: the level and gain curves run over a chunk on the stack as vector
// loops; only the envelope's smoothing goes sample by sample.
constexpr int chunk = 256;

struct Shape
{
    float thr, knee, makeup, slope, kneeDiv, attack, release;
};

Shape shapeOf (const CompressorSettings& settings, double sampleRate) noexcept
{
    Shape s;
    s.thr = settings.thr.load (std::memory_order_relaxed);
    const float ratio = settings.ratio.load (std::memory_order_relaxed);
    s.knee = settings.knee.load (std::memory_order_relaxed);
    s.makeup = settings.makeup.load (std::memory_order_relaxed);
    const double atkMs = settings.atk.load (std::memory_order_relaxed);
    const double relMs = settings.rel.load (std::memory_order_relaxed);

    s.slope = 1.0f / std::max (ratio, 1.0f) - 1.0f;
    s.kneeDiv = 2.0f * std::max (s.knee, 0.01f);
    s.attack = (float) std::exp (-1.0 / std::max (1.0, atkMs * 0.001 * sampleRate));
    s.release = (float) std::exp (-1.0 / std::max (1.0, relMs * 0.001 * sampleRate));
    return s;
}

// The envelopes of up to four compressors over n samples, one in each lane of an SSE
// register: each lane does exactly the operations of the scalar rule
// (e = (1 - coef) change + coef e, coef the attack while the change is below e), so the
// values are those of one compressor alone. curves[k] holds the gain changes and gets
// the envelope.
void smooth (int count, const Shape* const* shapes, float* const* curves, float* envelopes, float* lowest, int n) noexcept
{
    alignas (16) float lanes[chunk][4];
    alignas (16) float e0[4] {}, low0[4] {}, attack0[4] {}, release0[4] {};
    for (int k = 0; k < count; ++k)
    {
        e0[k] = envelopes[k];
        low0[k] = lowest[k];
        attack0[k] = shapes[k]->attack;
        release0[k] = shapes[k]->release;
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            lanes[i][k] = k < count ? curves[k][i] : 0.0f;

    // Both candidates are worked out and one is kept, so the choice does not wait for the
    // multiplications (1 - coef is exact either way).
    const __m128 one = _mm_set1_ps (1.0f), attack = _mm_load_ps (attack0), release = _mm_load_ps (release0);
    const __m128 attackRest = _mm_sub_ps (one, attack), releaseRest = _mm_sub_ps (one, release);
    __m128 e = _mm_load_ps (e0), low = _mm_load_ps (low0);
    for (int i = 0; i < n; ++i)
    {
        const __m128 change = _mm_load_ps (lanes[i]);
        const __m128 attacking = _mm_cmplt_ps (change, e);
        const __m128 attacked = _mm_add_ps (_mm_mul_ps (attackRest, change), _mm_mul_ps (attack, e));
        const __m128 released = _mm_add_ps (_mm_mul_ps (releaseRest, change), _mm_mul_ps (release, e));
        e = _mm_or_ps (_mm_and_ps (attacking, attacked), _mm_andnot_ps (attacking, released));
        low = _mm_min_ps (e, low);   // std::min (low, e)
        _mm_store_ps (lanes[i], e);
    }

    _mm_store_ps (e0, e);
    _mm_store_ps (low0, low);
    for (int k = 0; k < count; ++k)
    {
        envelopes[k] = e0[k];
        lowest[k] = low0[k];
        for (int i = 0; i < n; ++i)
            curves[k][i] = lanes[i][k];
    }
}
} // namespace

void processCompressor (const CompressorSettings& settings, float* left, float* right, int numSamples,
                        double sampleRate, float& envelope, std::atomic<float>& reductionMeter) noexcept
{
    const CompressorRun one { &settings, left, right, &envelope, &reductionMeter };
    processCompressorGroup (&one, 1, numSamples, sampleRate);
}

void processCompressorGroup (const CompressorRun* runs, int count, int numSamples, double sampleRate) noexcept
{
    Shape shapes[maxCompressorGroup];
    const Shape* shapeOfRun[maxCompressorGroup];
    const CompressorRun* on[maxCompressorGroup];
    float envelopes[maxCompressorGroup], lowest[maxCompressorGroup];
    int numOn = 0;

    for (int k = 0; k < std::min (count, maxCompressorGroup); ++k)
    {
        const auto& run = runs[k];
        if (! run.settings->on.load (std::memory_order_relaxed))
        {
            *run.envelope = 0.0f;
            continue;
        }
        if (numSamples <= 0)
            continue;

        shapes[numOn] = shapeOf (*run.settings, sampleRate);
        shapeOfRun[numOn] = &shapes[numOn];
        envelopes[numOn] = *run.envelope;
        lowest[numOn] = std::numeric_limits<float>::max();
        on[numOn++] = &run;
    }
    if (numOn == 0)
        return;

    float curves[maxCompressorGroup][chunk];
    float* curve[maxCompressorGroup];
    for (int k = 0; k < numOn; ++k)
        curve[k] = curves[k];

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int n = std::min (chunk, numSamples - done);
        for (int k = 0; k < numOn; ++k)
        {
            const auto& s = shapes[k];
            CompressorCurves::gainChange (on[k]->left + done, on[k]->right + done, n, s.thr, s.knee, s.slope,
                                          s.kneeDiv, curve[k]);
        }

        smooth (numOn, shapeOfRun, curve, envelopes, lowest, n);

        for (int k = 0; k < numOn; ++k)
            CompressorCurves::applyGain (curve[k], n, shapes[k].makeup, on[k]->left + done, on[k]->right + done);
    }

    for (int k = 0; k < numOn; ++k)
    {
        *on[k]->envelope = envelopes[k];
        raiseMeterTo (*on[k]->reductionMeter, -lowest[k]);
    }
}

} // namespace vesk
