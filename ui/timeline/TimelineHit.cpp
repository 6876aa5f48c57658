// What lies under a point of the timeline and snapping to the times that matter.

#include "ui/timeline/TimelineContext.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Reaches are in screen pixels, so the grab zones keep their size at any zoom. Only snapPixels is
// turned into samples, in snapSample.
constexpr int borderReach = 3;
constexpr int markerReach = 7;
constexpr int cueEdgeReach = 5;
constexpr int cueStripHeight = 14;
constexpr int snapPixels = 10;
} // namespace

//==============================================================================
TimelineContext::Hit TimelineContext::hitAt (juce::Point<int> p) const
{
    // Bands are tested from the top of the view down, then track borders, group headers, header
    // controls and clips. The first match returns, so the order of the blocks decides who wins
    // where zones overlap. A point that matches nothing returns the hit as constructed.
    Hit hit;
    const auto x = p.x, y = p.y;
    const auto hw = headerWidth;
    const auto& tracks = project.session().tracks;

    if (y < rulerBottom)
    {
        if (x < hw)
        {
            if (y >= 7 && y < 37)
            {
                // Buttons are measured back from the right edge of the header. With a headerWidth
                // of 200 this one covers x 96 to 122.
                if (x >= hw - 104 && x < hw - 77)
                    hit.kind = HitKind::clearMutes;
                else if (x >= hw - 72 && x < hw - 45)
                    hit.kind = HitKind::clearSolos;
                else if (juce::Rectangle<int> (hw - 40, 7, 28, 30).contains (p))
                    hit.kind = HitKind::visibilityMenu;
            }
        }
        else if (y >= 12)
        {
            // From y 26 down a marker may replace the ruler hit. The first marker in list order
            // within 7 pixels wins, even if a later one is nearer.
            hit.kind = HitKind::ruler;
            if (y >= 26)
                for (auto& marker : project.session().markers)
                    if (std::abs ((float) x - sampleToX ((double) marker.pos)) <= (float) markerReach)
                    {
                        hit.kind = HitKind::marker;
                        hit.markerId = marker.id;
                        break;
                    }
        }
        else
        {
            hit.kind = HitKind::exportBar;
        }
        return hit;
    }

    const auto top = trackAreaTop();
    const auto beyond = x > laneRight();

    if (y < top)
    {
        // The header side of this strip and the area right of the lanes keep the default kind.
        if (x >= hw && ! beyond)
            hit.kind = HitKind::videoLane;
        return hit;
    }

    if (y > viewHeight() - scrollBarSize || beyond)
        return hit;

    const auto count = (int) tracks.size();

    // Borders come before the rows because their zone reaches into both neighbours: a row ending
    // at y 200 is grabbed from 197 to 203. Tested later, the rows would swallow it.
    for (int i = 0; i < count; ++i)
    {
        const auto h = trackHeight (i);
        if (h <= 0)
            continue;
        const auto bottom = trackTop (i) + h;
        // The second test leaves out borders scrolled up above the track area.
        if (std::abs (y - bottom) <= borderReach && bottom >= top)
        {
            hit.kind = HitKind::trackBorder;
            hit.trackIndex = i;
            hit.trackId = tracks[(size_t) i].id;
            return hit;
        }
    }

    for (int j = 0; j < count; ++j)
    {
        // A group header lies in the groupHeaderSize pixels directly above the row of track j, so
        // the hit carries that track as well as its group.
        if (groupHeaderHeight (j) <= 0)
            continue;
        const auto t = trackTop (j);
        if (y >= t - groupHeaderSize && y < t)
        {
            hit.kind = HitKind::groupHeader;
            hit.trackIndex = j;
            hit.trackId = tracks[(size_t) j].id;
            hit.groupId = tracks[(size_t) j].group;
            // mouseDown takes part 1 as the group mute, 2 as the group solo and 0 as a press that
            // folds or unfolds the group.
            hit.part = (x >= hw - 66 && x < hw - 40) ? 1 : (x >= hw - 36 && x < hw - 10) ? 2 : 0;
            return hit;
        }
    }

    const auto i = trackIndexAt (y);
    if (! juce::isPositiveAndBelow (i, count))
    {
        // Outside all rows the track index stays unset. mouseDoubleClick relies on this to tell
        // this empty lane from one within a row.
        hit.kind = x < hw ? HitKind::none : HitKind::emptyLane;
        return hit;
    }

    const auto& track = tracks[(size_t) i];
    hit.trackIndex = i;
    hit.trackId = track.id;

    if (x < hw)
    {
        hit.kind = HitKind::header;
        const auto rowHeight = trackHeight (i);
        const auto row = headerButtonRow (i);
        const auto inBand = y >= row && y < row + 20;
        // headerControls is a bit mask. A control whose bit is off is never hit, and its place
        // counts as headerBody.
        const auto has = [this] (int bit) { return (headerControls & bit) != 0; };

        // The controls further down are tested only on rows tall enough for them: above 65 pixels
        // for monitor, input and automation, above 51 for the trim knob.
        if (has (1) && inBand && x >= hw - 176 && x < hw - 150)
            hit.kind = HitKind::lock;
        else if (has (2) && inBand && x >= hw - 148 && x < hw - 122)
            hit.kind = HitKind::recordArm;
        else if (has (128) && rowHeight > 65 && monitorButtonBounds (i).contains (p))
            hit.kind = HitKind::monitor;
        else if (has (128) && rowHeight > 65 && inputButtonBounds (i).contains (p))
            hit.kind = HitKind::input;
        else if (has (64) && rowHeight > 65 && autoModeButtonBounds (i).contains (p))
            hit.kind = HitKind::automationMode;
        else if (has (64) && rowHeight > 65 && autoLaneButtonBounds (i).contains (p))
            hit.kind = HitKind::automationLane;
        else if (has (16) && rowHeight > 51 && trimKnobBounds (i).contains (p))
            hit.kind = HitKind::trimKnob;
        else if (has (4) && muteButtonBounds (i).contains (p))
            hit.kind = HitKind::mute;
        else if (has (8) && soloButtonBounds (i).contains (p))
            hit.kind = HitKind::solo;
        else
            hit.kind = HitKind::headerBody;
        return hit;
    }

    // Walks backwards, so where clips overlap the last one in the list is hit.
    for (auto c = track.clips.rbegin(); c != track.clips.rend(); ++c)
    {
        const auto r = clipBounds (i, *c);
        // The clip answers 4 pixels beyond each side, so that very narrow ones can still be
        // caught: one drawn from 100 to 110 takes x 96 to 113.
        const auto fx = (float) x, fy = (float) y;
        if (! (fx >= r.getX() - 4.0f && fx < r.getX() - 4.0f + std::max (r.getWidth() + 8.0f, 0.0f)
               && fy >= r.getY() && fy < r.getY() + std::max (r.getHeight(), 0.0f)))
            continue;

        hit.clipId = c->id;
        hit.kind = HitKind::clipBody;

        const auto selected = project.selection().clips.count (c->id) > 0;
        // Fade handles exist only on selected clips wider than 30 pixels, in a band around 24
        // pixels below the clip's top. The fade-in is tested first and wins where both meet.
        if (selected && r.getWidth() > 30.0f && std::abs (fy - (r.getY() + 24.0f)) < 8.0f)
        {
            const auto fadeInX = r.getX() + (float) (c->fadeIn / samplesPerPixel);
            const auto fadeOutX = r.getRight() - (float) (c->fadeOut / samplesPerPixel);
            if (std::abs (fx - fadeInX) < 7.0f)
                hit.kind = HitKind::fadeInHandle;
            else if (std::abs (fx - fadeOutX) < 7.0f)
                hit.kind = HitKind::fadeOutHandle;
        }

        // Edges yield to a fade handle. Clips of 20 pixels or less have no edge zones and stay
        // clipBody throughout, so they can still be moved.
        if (hit.kind == HitKind::clipBody && r.getWidth() > 20.0f)
        {
            if (fx - r.getX() < 6.0f)
                hit.kind = HitKind::clipStart;
            else if (r.getRight() - fx < 6.0f)
                hit.kind = HitKind::clipEnd;
        }
        return hit;
    }

    hit.kind = HitKind::emptyLane;
    return hit;
}

TimelineContext::CueHit TimelineContext::cueHitAt (juce::Point<int> p, bool onEmptyLane) const
{
    CueHit result;
    const auto top = trackAreaTop();
    if (p.x < headerWidth || p.x >= headerWidth + laneWidth() || p.y < top || p.y >= viewHeight() - scrollBarSize)
        return result;

    // Within the top strip a cue is found whatever lies beneath. Lower down only its edges answer,
    // and only over an empty lane.
    const auto inStrip = p.y < top + cueStripHeight;
    if (! inStrip && ! onEmptyLane)
        return result;

    const auto x = (float) p.x;
    // The smallest distance wins. A cue's body counts as 100, so an edge, at most 5 away, beats it
    // even when another cue's body was found first.
    auto best = 1.0e9f;
    for (auto& cue : project.session().adrCues)
    {
        const auto xi = sampleToX ((double) cue.in), xo = sampleToX ((double) cue.out);
        const auto di = std::abs (x - xi), dout = std::abs (x - xo);
        if (di <= (float) cueEdgeReach && best > di)
        {
            result = { cue.id, DragMode::cueIn };
            best = di;
        }
        if (dout <= (float) cueEdgeReach && best > dout)
        {
            result = { cue.id, DragMode::cueOut };
            best = dout;
        }
        if (inStrip && x > xi + (float) cueEdgeReach && x < xo - (float) cueEdgeReach && best > 100.0f)
        {
            result = { cue.id, DragMode::cueMove };
            best = 100.0f;
        }
    }
    return result;
}

//==============================================================================
void TimelineContext::buildSnapPoints (bool skipSelectedClips)
{
    // Rebuilds the whole list that snapSample searches, so call it again once any of these times
    // change. Skipping selected clips keeps a dragged selection from snapping to its own old
    // place.
    snapPoints.clear();
    snapPoints.push_back (0);
    snapPoints.push_back (playhead());

    const auto loopStart = engine.transport.loopStart(), loopEnd = engine.transport.loopEnd();
    if (loopStart < loopEnd)
    {
        snapPoints.push_back (loopStart);
        snapPoints.push_back (loopEnd);
    }

    for (auto& cue : project.session().adrCues)
    {
        snapPoints.push_back (cue.in);
        snapPoints.push_back (cue.out);
    }

    // An export range of -1 to -1, as a double click on the export bar sets it, adds no points.
    if (project.settings().exportIn >= 0 && project.settings().exportIn < project.settings().exportOut)
    {
        snapPoints.push_back (project.settings().exportIn);
        snapPoints.push_back (project.settings().exportOut);
    }

    for (auto& track : project.session().tracks)
        for (auto& clip : track.clips)
        {
            if (skipSelectedClips && project.selection().clips.count (clip.id) > 0)
                continue;
            snapPoints.push_back (clip.start);
            snapPoints.push_back (clip.start + clip.length);
        }

    // snapSample does a binary search and needs this order. Duplicates may stay, as they don't
    // change its answer.
    std::sort (snapPoints.begin(), snapPoints.end());
}

bool TimelineContext::snapSample (juce::int64 pos, juce::int64& snapped) const
{
    // On false, snapped is left untouched, so a caller can preset it with the raw position.
    if (! snapEnabled || snapPoints.empty())
        return false;

    // Ten pixels in samples: at 480 samples per pixel the reach is 4800 samples to either side.
    const auto threshold = (juce::int64) (samplesPerPixel * snapPixels);
    const auto after = std::lower_bound (snapPoints.begin(), snapPoints.end(), pos);

    const auto afterNear = after != snapPoints.end() && *after - pos <= threshold;
    const auto beforeNear = after != snapPoints.begin() && pos - *(after - 1) <= threshold;

    // The nearer neighbour wins and a tie goes to the later one: between points 1000 and 1400,
    // position 1200 snaps to 1400 if both are in reach.
    if (beforeNear && (! afterNear || pos - *(after - 1) < *after - pos))
        snapped = *(after - 1);
    else if (afterNear)
        snapped = *after;
    else
        return false;
    return true;
}

} // namespace vesk
