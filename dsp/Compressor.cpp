#include "dsp/Compressor.h"

#include "dsp/CompressorCurves.h"
#include "dsp/MeterAtomic.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The envelopes of G compressors over n samples in the same steps: each one's arithmetic
// is that of its loop alone, the others give the processor independent work while one
// waits on its last result. curves[k] holds the gain changes and gets the envelope.
template <int G>
void smoothSideBySide (const Shape* const* shapes, float* const* curves, float* envelopes, float* lowest, int n) noexcept
{
    float e[G], low[G], attack[G], release[G];
    float* curve[G];
    for (int k = 0; k < G; ++k)
    {
        e[k] = envelopes[k];
        low[k] = lowest[k];
        attack[k] = shapes[k]->attack;
        release[k] = shapes[k]->release;
        curve[k] = curves[k];
    }

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < G; ++k)
        {
            const float change = curve[k][i];
            const float coef = change < e[k] ? attack[k] : release[k];
            e[k] = (1.0f - coef) * change + coef * e[k];
            low[k] = std::min (low[k], e[k]);
            curve[k][i] = e[k];
        }
    }

    for (int k = 0; k < G; ++k)
    {
        envelopes[k] = e[k];
        lowest[k] = low[k];
    }
}

void smooth (int count, const Shape* const* shapes, float* const* curves, float* envelopes, float* lowest, int n) noexcept
{
    switch (count)
    {
        case 1: smoothSideBySide<1> (shapes, curves, envelopes, lowest, n); break;
        case 2: smoothSideBySide<2> (shapes, curves, envelopes, lowest, n); break;
        case 3: smoothSideBySide<3> (shapes, curves, envelopes, lowest, n); break;
        case 4: smoothSideBySide<4> (shapes, curves, envelopes, lowest, n); break;
        default: break;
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
