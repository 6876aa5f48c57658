#pragma once

#include <vector>

namespace vesk
{

/** The low-pass kernel of a downsampling resampler: a Kaiser-windowed sinc (about 100 dB
    of stop-band attenuation) scaled to the output rate, flat to 0.9 of the output's
    Nyquist frequency and stopping at it, so that nothing above the new Nyquist folds
    back. Tabulated once per ratio; evaluating it allocates nothing. */
class SincKernel
{
public:
    /** Designs the kernel for ratio = input rate / output rate (above 1). Allocates. */
    void prepare (double ratio);

    /** Input samples on each side of an output position that the kernel reaches. */
    int halfWidth() const noexcept { return half; }

    /** The output at an input position p = i + frac (0 <= frac < 1) of a signal x, given
        from = x + i - halfWidth() + 1: reads from[0 .. 2 halfWidth() - 1]. */
    float at (const float* from, double frac) const noexcept;

private:
    static constexpr int phases = 1024;   // table rows per input sample

    int half = 0;
    int taps = 0;
    std::vector<float> table;   // (phases + 1) rows of taps coefficients, by phase
};

} // namespace vesk
