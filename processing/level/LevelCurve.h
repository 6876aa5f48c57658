#pragma once

#include "model/LevelTrackCurve.h"
#include "processing/level/LevelAnalyzer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vesk::level
{

/** How a track is levelled. The defaults are what every caller uses; the levelling dialog
    changes the target, the largest raise and cut, the reaction and the pause handling. */
struct Params
{
    bool automaticTarget = true;       // the track's own median speech loudness
    double targetLufs = -23.0;         // when not automatic
    double maxBoostDb = 9.0;
    double maxCutDb = 9.0;
    int reaction = 1;                  // 0 slow, 1 medium, 2 fast
    double gateFloorLufs = -50.0;      // lowest speech gate
    double gateBelowTopDb = 30.0;      // the speech gate below the 90th percentile
    double speechAboveFloorDb = 20.0;  // this far above the 10th percentile is speech by level alone
    double peakCeilingDb = -1.0;       // a raise never lifts a block's peak above this (dBFS)
    double moveThresholdDb = 0.7;      // the gain starts moving only for a change this large
    double thinToleranceDb = 0.4;
    bool lowerPauses = true;
    double pauseGainDb = -12.0;        // reached inside a long pause
    double minPauseS = 0.6;            // shortest pause dipped
    double pauseDelayS = 0.25;         // the dip starts this long into the pause
    double pauseRampInS = 0.3;
    double pauseRampOutS = 0.25;       // back before the next phrase
};

/** The gain per block that evens out the loudness of a track's speech. */
struct Curve
{
    std::vector<float> gains;          // dB, smoothed, one a block
    std::vector<uint8_t> speech;       // 1 for blocks judged to be speech
    double medianLufs = -100.0;        // of the speech blocks; -100 with no speech
    double targetLufs = -23.0;         // the target used
    double spreadBeforeDb = 0.0;       // standard deviation of the speech's loudness before the gain
    double spreadAfterDb = 0.0;        // and after it
    int speechBlocks = 0;
};

/** Tells speech from pauses and room noise (by level statistics and, when enough of the
    loud blocks show a pitch, by the pitch test), gives each speech block the gain that
    brings it to the target within the limits and below the peak ceiling, holds it through
    the pauses and anticipates the next phrase by half a second, smooths it with the
    reaction's time constants and dips the long pauses. Pure; any thread. */
Curve computeCurve (const Series& series, const Params& params);

/** The gains (one a 100 ms block) reduced to the few points that keep them within the
    tolerance (Ramer-Douglas-Peucker on the vertical distance); the first and last blocks
    always stay. Pure; any thread. */
std::vector<CurvePoint> thinCurve (const std::vector<float>& gains, double sampleRate, const Params& params);

} // namespace vesk::level
