#pragma once

#include <cmath>

namespace vesk
{

/** The mix's dB law: 10^(dB/20) in single precision, and exactly 0 at or below -79.5 dB
    (or for a value that is not a number), so that a fader at -80 dB is silence. */
inline float dbToGain (float db) noexcept
{
    if (! (db > -79.5f))
        return 0.0f;

    return std::pow (10.0f, db / 20.0f);
}

/** A detector's level in dB: 20 log10 (gain + 1e-9) in single precision, so that silence
    reads about -180 dB instead of minus infinity. */
inline float gainToDb (float gain) noexcept
{
    return 20.0f * std::log10 (gain + 1.0e-9f);
}

} // namespace vesk
