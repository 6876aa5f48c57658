#pragma once

#include "export/ExportOptions.h"
#include "export/Measure.h"

namespace vesk
{

/** 20 x log10 (linear) in single precision, floored at -120; -120 for 0 or less. */
double exportDb (float linear) noexcept;

/** 10^(dB / 20) in single precision; 0 at -100 dB or less. */
double exportGain (double db) noexcept;

/** The factors the mix's conversion runs with. */
struct Normalisation
{
    double gain = 1.0;      // linear
    double ceiling = 1.0;   // linear, for the limiter
    bool limiter = false;
};

/** Decides the mix's normalisation from the render's measurement (the Measure part of
    mix) and the options. Fills peakDb, truePeakDb, gainDb, ceilingDb (never above -0.1)
    and limiterEngaged of mix, and returns the factors for convertToTarget:
    - peak (norm 1): the gain brings the sample peak to `value`, never limited;
    - loudness (norm 2): the gain brings the loudness to `value`, and the true-peak
      limiter runs when the true peak would pass the ceiling;
    - no normalisation, silence or no loudness reading: gain 0 dB. */
Normalisation decideNormalisation (MixInfo& mix, const ExportOptions& options);

/** The factors for the gain mix holds now (gainDb, after a correction): sets
    limiterEngaged again as decideNormalisation does. */
Normalisation normalisationFactors (MixInfo& mix, const ExportOptions& options);

} // namespace vesk
