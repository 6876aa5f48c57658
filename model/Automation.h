#pragma once

#include "model/Track.h"

#include <algorithm>
#include <optional>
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

/** The stretch of automation that belongs to a clip: from max(0, start - before) to
    end + after, where before and after are one second, each lowered to half the gap to
    the nearest unmuted neighbour (0 when one overlaps). describe (neighbour) gives the
    neighbour's (start, end), or nothing for the clip itself and for muted clips. */
struct HandleSpan
{
    juce::int64 from = 0, to = 0;
    bool contains (juce::int64 t) const noexcept { return from <= t && t <= to; }
};

template <typename Range, typename Describe>
HandleSpan handleSpan (juce::int64 start, juce::int64 end, juce::int64 second, const Range& neighbours, Describe describe)
{
    juce::int64 before = second, after = second;
    for (auto& n : neighbours)
    {
        const std::optional<std::pair<juce::int64, juce::int64>> other = describe (n);
        if (! other)
            continue;
        if (other->first < start)
            before = std::min (before, std::max<juce::int64> (0, (start - other->second) / 2));
        else
            after = std::min (after, std::max<juce::int64> (0, (other->first - end) / 2));
    }
    return { std::max<juce::int64> (0, start - before), end + after };
}

/** The handle span of a clip of a track, against the track's other clips. */
HandleSpan clipHandleSpan (const Track& track, const Clip& clip, juce::int64 second);

/** True when the lane holds a point inside the span (ends included). */
bool laneHasPointIn (const std::vector<AutoPoint>& lane, const HandleSpan& span);

/** Stable sort by time (points with equal times keep their order). */
void sortLane (std::vector<AutoPoint>& lane);

/** The lane's value at a position: flat outside the points, linear between them, 0 for
    an empty lane. Points must be sorted by time. Any thread; no allocation. */
float automationValueAt (const std::vector<AutoPoint>& lane, juce::int64 position) noexcept;

/** The same value, for positions asked in a run close together: cursor (0 at first)
    keeps the pair of points found last, so that a position between them costs no search. */
float automationValueAt (const std::vector<AutoPoint>& lane, juce::int64 position, size_t& cursor) noexcept;

} // namespace vesk
