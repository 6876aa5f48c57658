#pragma once

#include "dsp/CompressorSettings.h"

#include <atomic>

namespace vesk
{

/** The strip compressor: a linked-stereo feed-forward compressor with a soft knee, run in
    place on one block. Settings are read once per call. When the compressor is off the
    samples stay untouched and the envelope returns to 0. The envelope (dB, the running
    gain change, the renderer's own) carries over to the next call; the largest reduction
    of the block, in dB, raises reductionMeter. The renderer's thread; allocates nothing. */
void processCompressor (const CompressorSettings& settings, float* left, float* right, int numSamples,
                        double sampleRate, float& envelope, std::atomic<float>& reductionMeter) noexcept;

/** One strip's compressor block for processCompressorGroup. */
struct CompressorRun
{
    const CompressorSettings* settings;
    float* left;
    float* right;
    float* envelope;
    std::atomic<float>* reductionMeter;
};

/** Most strips processCompressorGroup runs side by side. */
constexpr int maxCompressorGroup = 4;

/** Runs the compressors of up to maxCompressorGroup strips over blocks of the same length
    side by side, which keeps the processor busier than one envelope's smoothing can; each
    strip's samples, envelope and meter are exactly those processCompressor gives it alone.
    The renderer's thread; allocates nothing. */
void processCompressorGroup (const CompressorRun* runs, int count, int numSamples, double sampleRate) noexcept;

} // namespace vesk
