/*
 * Edits the automation points of a track, lane by lane, and keeps each lane sorted by time after
 * points are added or moved. Single edits go through an EditScope, while the touch write spans
 * many calls: writeAutomation remembers track, lane and last time in the context, and
 * endAutomationWrite closes the pass. New points take their ids from the shared counter
 * context.nextPointId. Tracks are named by id here, and an unknown id leaves everything unchanged.
 */
#include "model/ProjectAutomation.h"

#include "model/Automation.h"
#include "model/EditScope.h"

#include <algorithm>

namespace vesk
{

namespace
{
// Held to 0..3 because the result goes on to automationLane as the lane number.
int shownLane (const Track& track)
{
    return juce::jlimit (0, 3, track.live->view.autoParam.load());
}
} // namespace

int ProjectAutomation::addAutomationPoint (int trackId, juce::int64 time, float value)
{
    if (context.findTrack (trackId) == nullptr)
        return 0;

    EditScope edit (context.frame);
    edit.change();
    // Looked up again after edit.change() instead of keeping a pointer from before it.
    auto& track = *context.findTrack (trackId);
    const auto laneIndex = shownLane (track);

    AutoPoint point;
    point.id = context.nextPointId++;
    point.time = std::max<juce::int64> (time, 0);
    point.value = limitAutomationValue (laneIndex, value);

    auto& lane = automationLane (track, laneIndex);
    lane.push_back (point);
    sortLane (lane);

    // The first point switches reading on; a live value, so undo keeps it.
    int off = 0;
    // The exchange succeeds only when the mode is 0; a track already in another mode keeps it.
    track.live->autoMode.compare_exchange_strong (off, 1);

    return point.id;
}

void ProjectAutomation::removeAutomationPoint (int trackId, int pointId)
{
    if (context.findTrack (trackId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    auto& track = *context.findTrack (trackId);
    auto& lane = automationLane (track, shownLane (track));
    lane.erase (std::remove_if (lane.begin(), lane.end(), [pointId] (const AutoPoint& p) { return p.id == pointId; }),
                lane.end());
}

void ProjectAutomation::clearAutomation (int trackId)
{
    auto* track = context.findTrack (trackId);
    // An empty lane returns before an edit is opened, so clearing nothing is not recorded as a
    // change.
    if (track == nullptr || automationLane (*track, shownLane (*track)).empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    track = context.findTrack (trackId);
    automationLane (*track, shownLane (*track)).clear();
}

// Unlike add and remove, this opens no EditScope and calls no pushUndo; it changes the point in
// place and commits. The sort is needed because the new time may pass a neighbour, so callers
// should hold on to the id, not the point's index.
void ProjectAutomation::moveAutomationPoint (int trackId, int pointId, juce::int64 time, float value)
{
    auto* track = context.findTrack (trackId);
    if (track == nullptr)
        return;

    const auto laneIndex = shownLane (*track);
    auto& lane = automationLane (*track, laneIndex);
    for (auto& p : lane)
        if (p.id == pointId)
        {
            p.time = time < 1 ? 0 : time;
            p.value = limitAutomationValue (laneIndex, value);
            break;
        }

    sortLane (lane);
    context.frame.commit();
}

// The first call of a pass pushes the undo state before it touches a point, and later calls on the
// same track and lane add to that step. Changing track or lane starts a new pass.
void ProjectAutomation::writeAutomation (int trackId, int lane, juce::int64 now, float value)
{
    if (context.findTrack (trackId) == nullptr)
        return;

    lane = juce::jlimit (0, 3, lane);
    juce::int64 from = now;

    if (context.autoWriteTrack == trackId && context.autoWriteLane == lane)
    {
        from = context.autoWriteTime;
    }
    else
    {
        context.frame.pushUndo();
        context.autoWriteTrack = trackId;
        context.autoWriteLane = lane;
    }

    auto& points = automationLane (*context.findTrack (trackId), lane);
    // Clears what the touch passed over since the last call, except the point written at from.
    // Going from 1000 to 1500 removes points at 1200 and 1500 but keeps 1000; going back from 1000
    // to 500 removes 500 up to 999. Without movement the point at now is replaced.
    auto swept = [from, now] (const AutoPoint& p)
    {
        if (now > from)
            return from < p.time && p.time <= now;
        if (now < from)
            return now <= p.time && p.time < from;
        return p.time == now;
    };
    points.erase (std::remove_if (points.begin(), points.end(), swept), points.end());

    AutoPoint point;
    point.id = context.nextPointId++;
    point.time = now;
    point.value = limitAutomationValue (lane, value);
    points.push_back (point);
    sortLane (points);

    context.autoWriteTime = now;
    context.frame.commit();
}

// With the track at -1 the next write matches no open pass, so it pushes its own undo state and
// does not sweep from the old time.
void ProjectAutomation::endAutomationWrite() { context.autoWriteTrack = -1; }

void ProjectAutomation::replaceAutomationLane (int trackId, int lane, std::vector<AutoPoint> points)
{
    auto* track = context.findTrack (trackId);
    if (track == nullptr)
        return;

    // Keeps ids unique: with the counter at 10 and an incoming id of 14, the next new point gets
    // 15. This must run before the points are moved into the lane.
    for (auto& point : points)
        context.nextPointId = std::max (context.nextPointId, point.id + 1);
    sortLane (points);
    automationLane (*track, lane) = std::move (points);
    context.frame.publish();
}

} // namespace vesk
