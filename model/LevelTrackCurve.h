#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vesk::level
{

/** One point of a thinned levelling curve. */
struct CurvePoint
{
    juce::int64 position = 0;          // samples from the start of the signal measured
    float gainDb = 0.0f;               // relative to the track's fader
};

/** The levelling of one track, as the job hands it to the project. */
struct TrackCurve
{
    int trackId = 0;
    std::vector<CurvePoint> points;    // the thinned curve
    std::vector<float> gains;          // dB, smoothed, one a 100 ms block
    std::vector<uint8_t> speech;       // 1 for blocks judged to be speech
    double medianLufs = -100.0;        // of the speech blocks
    double targetLufs = -23.0;         // the target used
    double spreadBeforeDb = 0.0;       // standard deviation of the speech's loudness before the gain
    double spreadAfterDb = 0.0;        // and after it
    int speechBlocks = 0;
    juce::String trackName;
};

} // namespace vesk::level
