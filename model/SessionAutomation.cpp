#include "model/Automation.h"
#include "model/Session.h"

namespace vesk
{

// Takes the points inside a span out of a lane and, when points remain, pins the
// curve at the span edges with the values it had there.
static void cutAndPin (std::vector<AutoPoint>& lane, const HandleSpan& span, int& nextPointId)
{
    const auto atFrom = automationValueAt (lane, span.from);
    const auto atTo = automationValueAt (lane, span.to);
    lane.erase (std::remove_if (lane.begin(), lane.end(), [&] (const AutoPoint& p) { return span.contains (p.time); }),
                lane.end());
    if (lane.empty())
        return;

    lane.push_back ({ nextPointId++, span.from, atFrom });
    lane.push_back ({ nextPointId++, span.to, atTo });
    sortLane (lane);
}

void Session::removeAutomationUnderClips (const std::set<juce::int64>& clipIds, double rate, int& nextPointId)
{
    const auto second = (juce::int64) rate;

    for (auto& track : tracks)
    {
        if (track.locked || track.frozen != nullptr)
            continue;

        std::vector<HandleSpan> spans;
        for (auto& clip : track.clips)
            if (clipIds.count (clip.id) != 0)
                spans.push_back (clipHandleSpan (track, clip, second));

        for (auto& span : spans)
            for (int lane = 0; lane < 4; ++lane)
            {
                auto& points = automationLane (track, lane);
                if (laneHasPointIn (points, span))
                    cutAndPin (points, span, nextPointId);
            }
    }
}

} // namespace vesk
