#pragma once

#include "model/Track.h"

#include <utility>
#include <vector>

namespace vesk
{

/** How the background is lowered under the dialogue. */
struct DuckingParams
{
    double threshold = -45.0;   // dB; dialogue at or below it counts as silence
    double depth = 12.0;        // dB of attenuation (its absolute value is used)
    double attack = 0.15;       // seconds of the fall to the ducked level
    double release = 0.5;       // seconds of the rise back
    double lead = 0.1;          // the ducked level starts this long before the speech and lasts this long after it
    double gap = 0.3;           // a silence this long inside a stretch of speech does not end it
};

/** A stretch of speech on the session timeline: first sample and the sample after it. */
using SpeechStretch = std::pair<juce::int64, juce::int64>;

/** One point of a ducking curve: a timeline position and dB relative to the fader
    (0 no change, -depth ducked). */
struct DuckingPoint
{
    juce::int64 time = 0;
    float value = 0.0f;
};

/** Where the unmuted dialogue tracks' unmuted clips sound above the threshold, in 10 ms
    windows of the timeline, pauses up to the gap held inside a stretch. In time order.
    Pure; message thread (it reads the assets' samples). */
std::vector<SpeechStretch> speechActivity (const std::vector<Track>& tracks, double sampleRate,
                                           const DuckingParams& params);

/** The gain curve of the stretches: a fall of attack before each stretch less the lead, the
    ducked level until the lead after it and a rise of release; stretches whose curves would
    touch are merged. Times strictly rising. Pure; any thread. */
std::vector<DuckingPoint> duckingCurve (const std::vector<SpeechStretch>& stretches, double sampleRate,
                                        const DuckingParams& params);

} // namespace vesk
