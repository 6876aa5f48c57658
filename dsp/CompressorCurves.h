#pragma once

namespace vesk
{

/** The compressor's two curves that have no dependence between samples, built with fast
    math so that the compiler vectorises them with the C library's vector log10 and exp.
    The renderer's thread; allocate nothing. */
struct CompressorCurves
{
    /** The static gain change in dB (0 or below) of each of n samples: the louder of left
        and right against the threshold, through the soft knee (kneeDiv = 2 x the knee, at
        least 0.02) and the slope (1 / ratio - 1). */
    static void gainChange (const float* left, const float* right, int n, float thr, float knee, float slope,
                            float kneeDiv, float* change) noexcept;

    /** Multiplies each of n samples of left and right by the gain of makeup + its
        envelope value, both in dB. */
    static void applyGain (const float* envelope, int n, float makeup, float* left, float* right) noexcept;
};

} // namespace vesk
