/*
 * Turns measured peaks and loudness into a gain, a ceiling and a limiter choice, first in dB and
 * then as linear factors.
 */
#include "export/Normalisation.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

double exportDb (float linear) noexcept
{
    // The negated test also sends NaN to the floor.
    if (! (linear > 0.0f))
        return -120.0;
    return std::max (-120.0, (double) (20.0f * std::log10 (linear)));
}

double exportGain (double db) noexcept
{
    if (! (db > -100.0))
        return 0.0;
    return (double) std::pow (10.0f, (float) db / 20.0f);
}

Normalisation decideNormalisation (MixInfo& mix, const ExportOptions& options)
{
    mix.peakDb = exportDb (mix.samplePeak);
    mix.truePeakDb = exportDb (mix.truePeak);

    mix.gainDb = 0.0;
    if (options.norm == 1 && mix.samplePeak > 0.0f)
        mix.gainDb = options.value - mix.peakDb;
    else if (options.norm == 2 && mix.loudnessLufs > -99.0)
        mix.gainDb = options.value - mix.loudnessLufs;

    // A ceiling option of 0 becomes -0.1; one of -1 stays -1.
    mix.ceilingDb = std::min (-0.1, options.ceiling);
    return normalisationFactors (mix, options);
}

Normalisation normalisationFactors (MixInfo& mix, const ExportOptions& options)
{
    // With loudness -20, value -16 and true peak -3, the 4 dB gain puts the true peak at 1, above
    // a ceiling of -1, so the limiter runs.
    mix.limiterEngaged = options.norm == 2 && mix.truePeakDb + mix.gainDb > mix.ceilingDb;
    return { exportGain (mix.gainDb), exportGain (mix.ceilingDb), mix.limiterEngaged };
}

} // namespace vesk
