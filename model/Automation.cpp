/*
 * Finds, limits, orders and reads the automation points of a track. A lane index is limited the
 * same way when choosing a lane and when limiting a value, so both agree on an index out of range.
 * laneHasPointIn and automationValueAt search by halves, so a lane must have gone through
 * sortLane, or be in time order already, before they are called.
 */
#include "model/Automation.h"

namespace vesk
{

std::vector<AutoPoint>& automationLane (Track& track, int lane)
{
    switch (juce::jlimit (0, 3, lane))
    {
        case lanePan:   return track.panAuto;
        case laneSendA: return track.sendAAuto;
        case laneSendB: return track.sendBAuto;
        default:        return track.volAuto;
    }
}

const std::vector<AutoPoint>& automationLane (const Track& track, int lane)
{
    // The other overload only picks a member and changes nothing, and the result is const again
    // here.
    return automationLane (const_cast<Track&> (track), lane);
}

float limitAutomationValue (int lane, float value)
{
    switch (juce::jlimit (0, 3, lane))
    {
        case lanePan:   return juce::jlimit (-1.0f, 1.0f, value);
        case laneSendA:
        case laneSendB: return juce::jlimit (-80.0f, 0.0f, value);
        default:        return juce::jlimit (-80.0f, 12.0f, value);
    }
}

HandleSpan clipHandleSpan (const Track& track, const Clip& clip, juce::int64 second)
{
    return handleSpan (clip.start, clip.end(), second, track.clips,
                       [&clip] (const Clip& n) -> std::optional<std::pair<juce::int64, juce::int64>>
                       {
                           // Compared by address, so clip must be the element of track.clips
                           // itself: an unmuted clip passed as a copy would meet itself as an
                           // overlapping neighbour and lose its stretch after the end.
                           if (&n == &clip || n.muted)
                               return std::nullopt;
                           return std::make_pair (n.start, n.end());
                       });
}

bool laneHasPointIn (const std::vector<AutoPoint>& lane, const HandleSpan& span)
{
    auto it = std::lower_bound (lane.begin(), lane.end(), span.from,
                                [] (const AutoPoint& p, juce::int64 t) { return p.time < t; });
    // The first point not before the span decides: if it lies past the end, so do the later ones.
    return it != lane.end() && it->time <= span.to;
}

void sortLane (std::vector<AutoPoint>& lane)
{
    std::stable_sort (lane.begin(), lane.end(), [] (const AutoPoint& a, const AutoPoint& b) { return a.time < b.time; });
}

float automationValueAt (const std::vector<AutoPoint>& lane, juce::int64 position) noexcept
{
    size_t cursor = 0;
    return automationValueAt (lane, position, cursor);
}

float automationValueAt (const std::vector<AutoPoint>& lane, juce::int64 position, size_t& cursor) noexcept
{
    const auto n = lane.size();
    if (n == 0)
        return 0.0f;
    if (position <= lane.front().time)
        return lane.front().value;
    if (position >= lane.back().time)
        return lane.back().value;

    // The pair of points around the position: the cursor's when it still holds it.
    size_t hi = cursor;
    // The cursor may be stale after a jump or a change of the lane, so its index and both times
    // are checked before it is used.
    if (hi == 0 || hi >= n || lane[hi - 1].time > position || lane[hi].time <= position)
    {
        size_t lo = 0;
        hi = n - 1;
        while (hi - lo > 1)
        {
            // A point exactly at the position becomes lo, so between the ends the last of several
            // points at one time counts.
            const auto mid = (lo + hi) / 2;
            if (lane[mid].time > position)
                hi = mid;
            else
                lo = mid;
        }
        cursor = hi;
    }
    const size_t lo = hi - 1;

    const auto span = (double) std::max<juce::int64> (1, lane[hi].time - lane[lo].time);
    const float difference = lane[hi].value - lane[lo].value;
    // From -12 at time 0 to 0 at time 100, position 25 gives -12 + 0.25 * 12 = -9.
    return (float) ((double) lane[lo].value + (double) (position - lane[lo].time) / span * (double) difference);
}

} // namespace vesk
