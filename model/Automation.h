#pragma once

#include "model/Track.h"

#include <vector>

namespace vesk
{

/** The four automation lanes of a track, by index. */
enum AutomationLane
{
    laneVolume = 0,
    lanePan = 1,
    laneSendA = 2,
    laneSendB = 3
};

/** The lane of a track by index (limited to 0..3). */
std::vector<AutoPoint>& automationLane (Track& track, int lane);
const std::vector<AutoPoint>& automationLane (const Track& track, int lane);

/** A value limited to the lane's range (dB -80..+12, pan -1..+1, sends -80..0). */
float limitAutomationValue (int lane, float value);

/** The lane's value at a position: flat outside the points, linear between them, 0 for
    an empty lane. Points must be sorted by time. Any thread; no allocation. */
float automationValueAt (const std::vector<AutoPoint>& lane, juce::int64 position) noexcept;

} // namespace vesk
