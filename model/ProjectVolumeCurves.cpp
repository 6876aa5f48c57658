/*
 * Writes gain curves into the tracks' volume automation, each point being the track's fader level
 * plus the curve's gain in dB. One writer derives its curve from the speech on the tracks and
 * picks its targets by role; the other takes a ready curve for each track and can keep to a range.
 * Both clear the span they cover, append the new points, sort the lane, then show it and switch
 * its reading on.
 */
#include "model/Automation.h"
#include "model/EditScope.h"
#include "model/ProjectAutomation.h"
#include "model/TrackRole.h"

#include <algorithm>
#include <limits>

namespace vesk
{

namespace
{
// A written lane is read back and shown. Returns true when reading was switched on from
// off: the caller notes it for undo, which switches it off again (the shown lane stays).
bool showVolumeLane (Track& track)
{
    // Only mode 0 is turned into 1, in one atomic step; another mode already set is kept.
    int off = 0;
    const bool switched = track.live->autoMode.compare_exchange_strong (off, 1);
    track.live->view.autoParam.store (laneVolume);
    return switched;
}

// Both ends are included, so a point standing exactly on a bound is replaced too.
void removePointsIn (std::vector<AutoPoint>& lane, juce::int64 lo, juce::int64 hi)
{
    lane.erase (std::remove_if (lane.begin(), lane.end(),
                                [lo, hi] (const AutoPoint& p) { return lo <= p.time && p.time <= hi; }),
                lane.end());
}
} // namespace

int ProjectAutomation::writeDucking (const DuckingParams& params, int fallbackTrackId)
{
    const auto rate = context.session.sampleRate;
    // An empty curve returns before any undo step, and the front() and back() below rely on that.
    const auto curve = duckingCurve (speechActivity (context.session.tracks, rate, params), rate, params);
    if (curve.empty())
        return 0;

    std::vector<int> targets;
    for (auto& track : context.session.tracks)
    {
        const auto role = track.live->trackType.load();
        if (role == roleMusicEffects || role == roleEffects)
            targets.push_back (track.id);
    }
    // The fallback track counts only when no track has one of the two roles.
    if (targets.empty() && context.findTrack (fallbackTrackId) != nullptr)
        targets.push_back (fallbackTrackId);
    if (targets.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();
    for (auto id : targets)
    {
        auto& track = *context.findTrack (id);
        const auto fader = track.live->volumeDb.load();
        auto& lane = track.volAuto;
        removePointsIn (lane, curve.front().time, curve.back().time);
        for (auto& point : curve)
        {
            AutoPoint added;
            added.id = context.nextPointId++;
            added.time = point.time;
            // A fader at -6 dB and a curve point of -9 dB give -15 dB, held within the lane's
            // limits.
            added.value = limitAutomationValue (laneVolume, fader + point.value);
            lane.push_back (added);
        }
        sortLane (lane);
        if (showVolumeLane (track))
            context.keepAutoModeForUndo (id, 0);
    }
    return (int) targets.size();
}

int ProjectAutomation::writeVolumeCurve (const std::vector<level::TrackCurve>& curves, juce::int64 from, juce::int64 to,
                               int* clippedPoints)
{
    int clipped = 0, written = 0;
    EditScope edit (context.frame);

    // A negative bound is open: -1 and -1 cover all time from 0, while 1000 and -1 run from 1000
    // on and still count as a range.
    const bool ranged = from >= 0 || to >= 0;
    const auto lo = std::max<juce::int64> (from, 0);
    const auto hi = to >= 0 ? to : std::numeric_limits<juce::int64>::max();

    for (auto& curve : curves)
    {
        if (context.findTrack (curve.trackId) == nullptr || curve.points.empty())
            continue;

        // Reached only for a curve that will be written.
        edit.change();
        auto& track = *context.findTrack (curve.trackId);
        const auto fader = track.live->volumeDb.load();
        auto& lane = track.volAuto;

        // The values at the edges are read before the points are erased. Written back as edge
        // points, they keep the automation outside the range as it was; an empty lane gives the
        // fader level.
        float valueAtLo = fader, valueAtHi = fader;
        if (! lane.empty())
        {
            valueAtLo = automationValueAt (lane, lo);
            valueAtHi = automationValueAt (lane, hi);
            removePointsIn (lane, lo, hi);
        }

        const auto add = [&] (juce::int64 time, float value)
        {
            AutoPoint point;
            point.id = context.nextPointId++;
            point.time = time;
            point.value = limitAutomationValue (laneVolume, value);
            if (point.value != value)
                ++clipped;
            lane.push_back (point);
        };

        if (ranged)
            add (lo, valueAtLo);
        // In the range 1000 to 5000, a curve point at 1000 gives way to the edge point there, so
        // two points do not share one time.
        for (auto& p : curve.points)
            if (lo <= p.position && p.position <= hi && ! (ranged && (p.position == lo || p.position == hi)))
                add (p.position, fader + p.gainDb);
        // An open end is the end of time: no point stands there.
        if (to >= 0)
            add (hi, valueAtHi);

        // The new points were appended behind any old ones later than the range.
        sortLane (lane);
        if (showVolumeLane (track))
            context.keepAutoModeForUndo (curve.trackId, 0);
        ++written;
    }

    if (clippedPoints != nullptr)
        *clippedPoints = clipped;
    return written;
}

} // namespace vesk
