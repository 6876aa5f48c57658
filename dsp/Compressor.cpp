#include "dsp/Compressor.h"

#include "dsp/MeterAtomic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{

void processCompressor (const CompressorSettings& settings, float* left, float* right, int numSamples,
                        double sampleRate, float& envelope, std::atomic<float>& reductionMeter) noexcept
{
    if (! settings.on.load (std::memory_order_relaxed))
    {
        envelope = 0.0f;
        return;
    }

    if (numSamples <= 0)
        return;

    const float thr = settings.thr.load (std::memory_order_relaxed);
    const float ratio = settings.ratio.load (std::memory_order_relaxed);
    const float knee = settings.knee.load (std::memory_order_relaxed);
    const float makeup = settings.makeup.load (std::memory_order_relaxed);
    const double atkMs = settings.atk.load (std::memory_order_relaxed);
    const double relMs = settings.rel.load (std::memory_order_relaxed);

    const float slope = 1.0f / std::max (ratio, 1.0f) - 1.0f;
    const float kneeDiv = 2.0f * std::max (knee, 0.01f);
    const float attack = (float) std::exp (-1.0 / std::max (1.0, atkMs * 0.001 * sampleRate));
    const float releaseCoef = (float) std::exp (-1.0 / std::max (1.0, relMs * 0.001 * sampleRate));

    float e = envelope;
    float lowest = std::numeric_limits<float>::max();

    // Three passes over chunks on the stack: the level and gain curves have no
    // dependence between samples (the compiler vectorises them, log and exp included);
    // only the envelope's smoothing runs sample by sample.
    constexpr int chunk = 256;
    float curve[chunk];

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int n = std::min (chunk, numSamples - done);
        float* l = left + done;
        float* r = right + done;

        for (int i = 0; i < n; ++i)
        {
            const float x = std::max (std::abs (l[i]), std::abs (r[i]));
            const float level = x > 0.000001f ? 20.0f * std::log10 (x) : -120.0f;
            const float t = level - thr;
            const float inKnee = (knee * 0.5f + t) * (knee * 0.5f + t) * slope / kneeDiv;
            curve[i] = 2.0f * t < -knee ? 0.0f : (2.0f * std::abs (t) <= knee ? inKnee : t * slope);
        }

        for (int i = 0; i < n; ++i)
        {
            const float change = curve[i];
            const float coef = change < e ? attack : releaseCoef;
            e = (1.0f - coef) * change + coef * e;
            lowest = std::min (lowest, e);
            curve[i] = e;
        }

        for (int i = 0; i < n; ++i)
        {
            const float g = std::exp ((makeup + curve[i]) * 0.11512925f);
            l[i] *= g;
            r[i] *= g;
        }
    }

    envelope = e;
    raiseMeterTo (reductionMeter, -lowest);
}

} // namespace vesk
