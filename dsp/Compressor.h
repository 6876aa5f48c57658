#pragma once

#include "dsp/CompressorSettings.h"

#include <atomic>

namespace vesk
{

/** The strip compressor: a linked-stereo feed-forward compressor with a soft knee, run in
    place on one block. Settings are read once per call. When the compressor is off the
    samples stay untouched and the envelope returns to 0. The envelope (dB, the running
    gain change) carries over to the next call; the largest reduction of the block, in dB,
    raises reductionMeter. Audio thread (or the thread of an offline render); allocates
    nothing. */
void processCompressor (const CompressorSettings& settings, float* left, float* right, int numSamples,
                        double sampleRate, std::atomic<float>& envelope, std::atomic<float>& reductionMeter) noexcept;

} // namespace vesk
