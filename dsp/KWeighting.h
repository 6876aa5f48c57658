#pragma once

#include "dsp/BiquadCoeffs.h"

namespace vesk
{

/** The two sections of BS.1770's K-weighting (the head's high shelf, then the high-pass),
    designed for any rate from the analogue prototype rather than taken from the 48 kHz
    table. A corner at or above half the rate would make the bilinear design unstable:
    there the shelf passes the signal unchanged and the high-pass lets nothing through.
    Any thread; allocates nothing. */
BiquadCoeffs kWeightingShelf (double sampleRate) noexcept;
BiquadCoeffs kWeightingHighPass (double sampleRate) noexcept;

} // namespace vesk
