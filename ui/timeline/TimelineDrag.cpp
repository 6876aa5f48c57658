// The gestures a press starts: what each drag event changes in the session, the transport
// or the view, and what the release does. Undoable gestures push their one undo step when
// the pointer first passes their threshold, then edit the session in place and commit on
// every event, so that moves and trims play back at once.

#include "ui/timeline/TimelineView.h"


#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk
{

namespace
{
using Mode = TimelineView::DragMode;

// Halves round away from zero. For example 3.27 becomes 32.7, then 33, then 3.3. The trim knob and
// clip gain drags use it to move in steps of 0.1.
float roundToTenth (float v)
{
    return std::round (v * 10.0f) / 10.0f;
}

// The hand drag must stay out of this list: it computes viewStart from its press values on every
// event and would overwrite an edge scroll.
bool autoScrolls (Mode mode)
{
    return mode == Mode::moveClips || mode == Mode::trimStart || mode == Mode::trimEnd || mode == Mode::fadeIn
           || mode == Mode::fadeOut || mode == Mode::marquee || mode == Mode::locate || mode == Mode::loopRegion
           || mode == Mode::exportRange;
}

constexpr juce::int64 shortestTrim = 64;
constexpr float trimLimitDb = 24.0f;
} // namespace

//==============================================================================
bool TimelineView::beginGesture()
{
    // Only the call that pushes the undo step returns true, so markerStep and cueStep use the
    // result to prepare their snap points once. Callers do their threshold and lookup checks
    // first, otherwise a mere click would leave an empty undo step.
    if (dragStarted)
        return false;

    dragStarted = true;
    project.pushUndo();
    return true;
}

juce::int64 TimelineView::snapped (juce::int64 pos) const
{
    // The snap result is dropped here. Code that must know whether a snap happened, such as
    // moveClipsStep and cueStep, calls snapSample itself.
    snapSample (pos, pos);
    return pos;
}

juce::Rectangle<int> TimelineView::bandTo (juce::Point<int> p) const
{
    const auto top = trackAreaTop();
    const juce::Rectangle<int> lanes (headerWidth, top, laneRight() - headerWidth, trackAreaHeight());
    // The min and max make the band valid whichever way the pointer went from the press. Cutting
    // it to the lanes keeps headers out, and the result is empty when nothing overlaps them.
    return juce::Rectangle<int>::leftTopRightBottom (std::min (p.x, mouseDownPos.x), std::min (p.y, mouseDownPos.y),
                                                     std::max (p.x, mouseDownPos.x), std::max (p.y, mouseDownPos.y))
        .getIntersection (lanes);
}

//==============================================================================
void TimelineView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none)
        return;

    const auto p = e.getPosition();
    const auto offset = p - mouseDownPos;
    // Thresholds compare whole pixels, so a diagonal move of 2 by 2 (2.83) rounds to 3 and already
    // passes a limit of 3.
    const auto dist = juce::roundToInt (std::hypot ((double) offset.x, (double) offset.y));
    // Taken before the edge scroll below changes viewStart, whereas the step methods call
    // sampleAtX again after it.
    const auto t = std::max<juce::int64> (0, sampleAtX (p.x));
    const auto rate = project.session.sampleRate;

    if (autoScrolls (dragMode))
    {
        // Within 12 pixels of a lane edge, each drag event moves the view by 20 pixels' worth of
        // samples, so the speed on screen is the same at any zoom.
        if (p.x > laneRight() - 12)
            viewStart += 20.0 * samplesPerPixel;
        else if (p.x < headerWidth + 12)
            viewStart -= 20.0 * samplesPerPixel;
        updateScrollBars();
    }

    switch (dragMode)
    {
        case DragMode::moveClips:
        case DragMode::trimStart:
        case DragMode::trimEnd:
        case DragMode::fadeIn:
        case DragMode::fadeOut:
            dragClipsStep (e, dist);
            break;

        case DragMode::marquee:
        case DragMode::zoomArea:
            marqueeStep (e, dist);
            break;

        case DragMode::locate:
            engine.transport.locate (t);
            // Alt adds a burst of 0.09 seconds, about 4320 samples at a rate of 48000. It is held
            // back while recording.
            if (e.mods.isAltDown() && ! engine.recording.isRecording())
                engine.transport.playFor ((int) (rate * 0.09));
            break;

        case DragMode::loopRegion:
        {
            // Sorting against the anchor lets the pointer cross it. With the pointer exactly on
            // the anchor the range is empty and the third argument is false.
            const auto from = std::min (t, loopAnchor), to = std::max (t, loopAnchor);
            engine.transport.setLoop (from, to, from < to);
            if (onTogglesChanged)
                onTogglesChanged();
            repaint();
            break;
        }

        case DragMode::exportRange:
            exportRangeStep (e);
            break;

        case DragMode::stretch:
            stretchStep (e);
            break;

        case DragMode::trimKnob:
        {
            // Looked up by id on every event; a negative index means the track is no longer there.
            const auto index = project.trackIndex (trimDrag.trackId);
            if (index < 0)
                break;
            const auto scale = e.mods.isShiftDown() ? 0.04f : 0.25f;
            // Computed from the value at the press, so rounding never adds up over events. Ten
            // pixels up from 0 dB give 2.5 dB, or 0.4 dB with Shift.
            const auto db = roundToTenth ((float) (trimDrag.downY - p.y) * scale + trimDrag.trimAtDown);
            // Written straight to the live value: this gesture pushes no undo step and makes no
            // commit, so markModified has to record the change.
            project.session.tracks[(size_t) index].live->trim.store (juce::jlimit (-trimLimitDb, trimLimitDb, db));
            project.markModified();
            repaint (0, trackTop (index), headerWidth, 80);
            break;
        }

        case DragMode::automationSegment:
        {
            const auto index = project.trackIndex (segmentDrag.trackId);
            // Only vertical travel counts towards the threshold, because the segment's end points
            // keep their times.
            if (index < 0 || (! dragStarted && std::abs (offset.y) < 2))
                break;
            beginGesture();
            const auto lane = project.session.tracks[(size_t) index].live->view.autoParam.load();
            const auto moveEnd = [&] (int pointId, juce::int64 time, float value) {
                // The press value is turned into a height, shifted by the pointer's travel and
                // turned back. Both ends thus move by the same number of pixels even if the lane's
                // scale is not linear.
                const auto y0 = automationValueToY (index, lane, value);
                project.moveAutomationPoint (segmentDrag.trackId, pointId, time, automationYToValue (index, lane, y0 + (float) offset.y));
            };
            moveEnd (segmentDrag.pointA, segmentDrag.timeA, segmentDrag.valueA);
            moveEnd (segmentDrag.pointB, segmentDrag.timeB, segmentDrag.valueB);
            break;
        }

        case DragMode::trackHeight:
        {
            const auto count = (int) project.session.tracks.size();
            // The index is -1 outside a height drag, since mouseUp resets it, and must not reach
            // the tracks array.
            if (! juce::isPositiveAndBelow (heightDrag.trackIndex, count))
                break;
            const auto h = juce::jlimit (48, 400, heightDrag.heightAtDown + offset.y);
            // Shift gives every track the same height, not the same change in height.
            if (e.mods.isShiftDown())
                for (auto& track : project.session.tracks)
                    track.live->view.height.store (h);
            else
                project.session.tracks[(size_t) heightDrag.trackIndex].live->view.height.store (h);
            updateScrollBars();
            repaint();
            break;
        }

        case DragMode::videoOffset:
            videoOffsetStep (e, dist);
            break;

        case DragMode::slip:
        {
            // Slip works on the first dragged clip only and moves its audio under fixed edges:
            // start and length stay as they are.
            if ((! dragStarted && dist < 3) || dragOriginals.empty())
                break;
            const auto& original = dragOriginals.front();
            auto* clip = project.findClip (original.clipId);
            if (clip == nullptr)
                break;
            beginGesture();
            const auto delta = (juce::int64) std::llround (offset.x * samplesPerPixel);
            // The offset may run from 0 to the asset length minus the clip length; without an
            // asset there is no room and it becomes 0. With an asset of 1000 and a clip of 400,
            // room is 600. From offset 100, dragging right by 50 samples gives 50, and by 200
            // gives 0.
            const auto room = std::max<juce::int64> (0, (clip->asset != nullptr ? clip->asset->getLength() : 0) - clip->length);
            clip->offset = juce::jlimit<juce::int64> (0, room, original.offset - delta);
            project.commit();
            break;
        }

        case DragMode::hand:
            // Both axes are worked out from the press values, so the content stays under the
            // pointer instead of gathering rounding errors.
            viewStart = handStart.viewStart - offset.x * samplesPerPixel;
            scrollY = handStart.scrollY - offset.y;
            updateScrollBars();
            repaint();
            break;

        case DragMode::trackReorder:
        {
            const auto count = (int) project.session.tracks.size();
            // The inner max keeps the limits in order when there are no tracks. Only the target
            // row is tracked here; releaseGesture moves the track.
            const auto to = juce::jlimit (0, std::max (0, count - 1), trackIndexAt (p.y));
            if (to != reorderTo)
            {
                reorderTo = to;
                repaint();
            }
            break;
        }

        case DragMode::marker:
            markerStep (e, dist);
            break;

        case DragMode::automationPoint:
        {
            const auto index = project.trackIndex (dragPoint.trackId);
            // A point id of 0 means that no point is held; releaseGesture sets it back to 0.
            if (index < 0 || dragPoint.pointId == 0 || (! dragStarted && dist < 3))
                break;
            beginGesture();
            const auto lane = project.session.tracks[(size_t) index].live->view.autoParam.load();
            project.moveAutomationPoint (dragPoint.trackId, dragPoint.pointId, snapped (t),
                                         automationYToValue (index, lane, (float) p.y));
            break;
        }

        case DragMode::cueIn:
        case DragMode::cueOut:
        case DragMode::cueMove:
            cueStep (e, dist);
            break;

        case DragMode::range:
        {
            const auto d = snapped (t);
            const auto count = (int) project.session.tracks.size();
            // Rows above or below the tracks count as the first or last one. Both axes are then
            // sorted against the anchor, so the range can be drawn in any direction.
            const auto row = juce::jlimit (0, std::max (0, count - 1), trackIndexAt (p.y));
            project.setRange (std::min (d, rangeAnchor.sample), std::max (d, rangeAnchor.sample),
                              std::min (row, rangeAnchor.trackIndex), std::max (row, rangeAnchor.trackIndex));
            repaint();
            break;
        }

        case DragMode::comp:
        {
            const auto d = snapped (t);
            // Only the marked range changes during the drag. The take is applied once, by
            // compRange on release.
            comp.rangeStart = std::min (d, comp.anchor);
            comp.rangeEnd = std::max (d, comp.anchor);
            repaint();
            break;
        }

        case DragMode::warpPoint:
            warpPointStep (e);
            break;

        case DragMode::scrub:
            // Unlike the locate gesture, scrubbing plays its short burst on every event without
            // Alt.
            engine.transport.locate (t);
            engine.transport.playFor ((int) (rate * 0.09));
            break;

        case DragMode::envelopePoint:
            envelopePointStep (e, dist);
            break;

        case DragMode::clipGain:
        {
            if (! dragStarted && dist < 2)
                break;
            beginGesture();
            const auto change = (float) (mouseDownPos.y - p.y) * (e.mods.isShiftDown() ? 0.04f : 0.2f);
            // All clips get the same change, but each is limited to -40 to 18 dB on its own. Going
            // 25 pixels up adds 5 dB, so clips at 0 and 15 dB become 5 and 18. As gainAtDown is
            // kept, dragging back restores their difference.
            for (auto& start : gainDrag)
                project.setClipGainLive (start.clipId, roundToTenth (juce::jlimit (-40.0f, 18.0f, start.gainAtDown + change)));
            break;
        }

        // Already handled by the early return at the top; listed because the switch has no
        // default.
        case DragMode::none:
            break;
    }
}

//==============================================================================
void TimelineView::dragClipsStep (const juce::MouseEvent& e, int dist)
{
    const auto grabbed = std::find_if (dragOriginals.begin(), dragOriginals.end(),
                                       [this] (const ClipOriginal& o) { return o.clipId == dragClipId; });
    // Once the gesture has started the distance no longer matters, so the pointer can return to
    // the press position and undo the move by hand.
    if ((! dragStarted && dist < 3) || grabbed == dragOriginals.end())
        return;

    auto* clip = project.findClip (grabbed->clipId);
    if (clip == nullptr)
        return;

    beginGesture();
    const auto x = e.getPosition().x;
    const auto delta = (juce::int64) std::llround ((x - mouseDownPos.x) * samplesPerPixel);
    // All edits start from these press values rather than from the clip's current ones, so events
    // do not add up. The difference s0 - o0 is where the asset's first sample lies on the
    // timeline.
    const auto s0 = grabbed->start, o0 = grabbed->offset, e0 = grabbed->start + grabbed->length;

    switch (dragMode)
    {
        case DragMode::moveClips:
            moveClipsStep (e, *grabbed, delta);
            return;

        case DragMode::trimStart:
        {
            // The start can go neither before the asset's first sample nor before time zero. A
            // clip at 1000 with offset 300 can be opened up to 700.
            const auto lower = std::max<juce::int64> (0, s0 - o0);
            auto n = snapped (s0 + delta);
            n = n >= lower ? std::min (e0 - shortestTrim, n) : lower;
            clip->start = n;
            // The offset moves along with the start, so the audio stays in place on the timeline.
            // Trimming a clip from start 1000, offset 300, length 500 to start 1100 gives offset
            // 400 and length 400.
            clip->offset = n - (s0 - o0);
            clip->length = e0 - n;
            break;
        }

        case DragMode::trimEnd:
        {
            auto n = std::max (snapped (e0 + delta), s0 + shortestTrim);
            // The asset's end is applied last and so outranks the minimum length. With start 1000,
            // offset 300 and an asset of 2000 samples, the clip can end at 2700 at most.
            if (clip->asset != nullptr)
                n = std::min (n, s0 - o0 + clip->asset->getLength());
            clip->length = n - s0;
            break;
        }

        case DragMode::fadeIn:
        {
            // The fade reaches from the clip's start to the pointer, unsnapped. It is 0 when the
            // pointer is left of the clip and stops where the fade-out begins, so the two never
            // cross here.
            const auto m = sampleAtX (x) - clip->start;
            clip->fadeIn = m < 0 ? 0 : std::min (m, clip->length - clip->fadeOut);
            break;
        }

        case DragMode::fadeOut:
        {
            // The same measure taken backwards from the clip's end, limited by the fade-in.
            const auto m = clip->start + clip->length - sampleAtX (x);
            clip->fadeOut = m < 0 ? 0 : std::min (m, clip->length - clip->fadeIn);
            break;
        }

        default:
            return;
    }

    if (dragMode == DragMode::trimStart || dragMode == DragMode::trimEnd)
    {
        // Fades are cut from their press lengths, not their current ones. A fade of 400 shrinks to
        // 300 when the clip is trimmed to 300 and returns to 400 when the clip is opened again in
        // the same drag.
        clip->fadeIn = std::min (grabbed->fadeIn, clip->length);
        clip->fadeOut = std::min (grabbed->fadeOut, clip->length);
    }
    project.commit();
}

void TimelineView::moveClipsStep (const juce::MouseEvent& e, const ClipOriginal& grabbed, juce::int64 delta)
{
    const auto* clip = project.findClip (grabbed.clipId);
    const auto s0 = grabbed.start, o0 = grabbed.offset, l0 = grabbed.length;

    // The earliest start limits the whole group, so clips keep their distances at time zero. With
    // starts at 500 and 2000, a delta of -800 becomes -500.
    juce::int64 smallest = s0;
    for (auto& o : dragOriginals)
        smallest = std::min (smallest, o.start);

    auto d = std::max (delta, -smallest);

    // Start, end and sync point are snap candidates, each proposing a start for the grabbed
    // clip; the smallest correction wins, the sync point's only when strictly smaller than
    // both others', the end's only when strictly smaller than the start's.
    struct Candidate
    {
        bool snaps = false;
        juce::int64 correction = 0;
    };
    const auto base = s0 + d;
    const auto candidate = [this, base] (juce::int64 position, juce::int64 fromStart) {
        auto snappedPosition = position;
        Candidate c;
        c.snaps = snapSample (position, snappedPosition);
        // The correction is what must be added to d. With base 1000 and length 400, an end at 1400
        // that snaps to 1410 gives 1410 - 400 - 1000 = 10.
        c.correction = snappedPosition - fromStart - base;
        return c;
    };

    const auto start = candidate (base, 0);
    const auto end = candidate (base + l0, l0);
    Candidate sync;
    // The sync point is stored in asset samples: subtracting the offset gives its distance from
    // the clip's start, and adding s0 - o0 gives its place on the timeline.
    if (clip != nullptr && clip->syncPointInside())
        sync = candidate (s0 - o0 + clip->sync + d, clip->sync - o0);

    const auto smaller = [] (const Candidate& a, const Candidate& b) {
        // Assumes that a has snapped, which the callers check first. The strict comparison gives
        // ties to b.
        return ! b.snaps || std::abs (a.correction) < std::abs (b.correction);
    };
    const Candidate* winner = nullptr;
    if (sync.snaps && smaller (sync, start) && smaller (sync, end))
        winner = &sync;
    else if (end.snaps && smaller (end, start))
        winner = &end;
    else if (start.snaps)
        winner = &start;

    // Snapping can pull the group to the left, so the limit at time zero is applied a second time.
    if (winner != nullptr)
        d = std::max (d + winner->correction, -smallest);

    // Tracks: every dragged clip stays within the session's tracks
    const auto count = (int) project.session.tracks.size();
    const auto row = trackIndexAt (e.getPosition().y);
    auto k = juce::jlimit (-1000, 1000, row - trackIndexAt (mouseDownPos.y));
    bool oneTrack = true;
    for (auto& o : dragOriginals)
    {
        // Each clip narrows the shift further. With clips on tracks 0 and 2 of four, a wish of +3
        // stays 3 for the first and becomes 1 for the second. Every clip's limits include 0, so a
        // later clip can only bring the shift closer to 0 and never breaks an earlier limit.
        k = juce::jlimit (-o.trackIndex, count - 1 - o.trackIndex, k);
        oneTrack = oneTrack && o.trackIndex == dragOriginals.front().trackIndex;
    }

    // Below the last track the clips can go to a new one, but only if they all come from the same
    // track. The release acts on this flag.
    const auto hint = oneTrack && row >= count;
    if (hint != newTrackHint)
    {
        newTrackHint = hint;
        repaint();
    }

    std::vector<Project::ClipMove> moves;
    moves.reserve (dragOriginals.size());
    for (auto& o : dragOriginals)
    {
        project.dragClip (o.clipId, o.trackIndex + k, o.start + d);
        // The track and start are read back after dragClip instead of assumed, so the automation
        // follows where each clip really landed.
        int now = -1;
        if (const auto* moved = project.findClip (o.clipId, &now))
            moves.push_back ({ o.clipId, o.trackIndex, o.start, o.start + o.length, now, moved->start });
    }
    // Called once after the loop, with the old and new place of every moved clip, so that the
    // commit below covers clips and automation together.
    project.moveAutomationWithClips (autoFollow, moves);
    project.commit();
}

void TimelineView::marqueeStep (const juce::MouseEvent& e, int dist)
{
    if (! dragStarted && dist < 3)
        return;

    // Set directly instead of through beginGesture, because selecting and zooming push no undo
    // step. The release still needs the flag to tell a drag from a click.
    dragStarted = true;
    rubberBand = bandTo (e.getPosition());

    if (dragMode == DragMode::marquee)
    {
        // Rebuilt from the base set on every event, so clips that the band no longer touches drop
        // out again. An empty band leaves just the base set.
        auto selection = marqueeBase;
        if (! rubberBand.isEmpty())
            for (int i = 0; i < (int) project.session.tracks.size(); ++i)
                for (auto& clip : project.session.tracks[(size_t) i].clips)
                {
                    const auto r = clipBounds (i, clip).toNearestInt();
                    if (! r.isEmpty() && r.intersects (rubberBand))
                        selection.insert (clip.id);
                }
        project.setSelectedClips (std::move (selection));
    }
    repaint();
}

void TimelineView::exportRangeStep (const juce::MouseEvent& e)
{
    const auto f = std::max<juce::int64> (0, sampleAtX (e.getPosition().x));
    auto in = project.exportIn;
    auto out = project.exportOut;

    // Handle 0 draws a new range from the anchor, 1 and 2 move one edge and keep at least one
    // sample between them, and other values move the whole range.
    switch (exportDrag.handle)
    {
        case 0:
            in = std::min (snapped (f), exportDrag.anchor);
            out = std::max (snapped (f), exportDrag.anchor);
            break;
        case 1:
            in = std::min (snapped (f), out - 1);
            break;
        case 2:
            out = std::max (snapped (f), in + 1);
            break;
        default:
        {
            const auto n = snapped (std::max<juce::int64> (0, f - exportDrag.grabOffset));
            // Must come before in is overwritten, as it uses the old value to keep the length. A
            // range of 100 to 300 moved to 150 ends at 350.
            out += n - in;
            in = n;
            break;
        }
    }
    project.setExportRange (in, out);
    repaint();
}

void TimelineView::stretchStep (const juce::MouseEvent& e)
{
    if (stretch.clipId == 0)
        return;

    const auto h = snapped (std::max<juce::int64> (0, sampleAtX (e.getPosition().x)));
    const auto len = stretch.lengthAtDown;
    // The new length stays between a quarter and four times the old one, and the lower limit is
    // never under 64 samples.
    const auto minimum = std::max<juce::int64> (len / 4, 64);
    const auto maximum = 4 * len;

    if (stretch.leftEdge)
    {
        const auto end = stretch.startAtDown + len;
        // The right end stays fixed. For a clip at 5000 with length 1000 the end is 6000 and the
        // start may lie between 2000 and 5750, which gives lengths from 4000 down to 250.
        stretch.previewStart = h < end - maximum ? end - maximum : std::min (end - minimum, h);
        stretch.previewLength = end - stretch.previewStart;
    }
    else
    {
        stretch.previewStart = stretch.startAtDown;
        // The start stays fixed here. In both cases only the preview changes; the clip is left
        // alone until releaseGesture calls onStretchClip.
        stretch.previewLength = h - stretch.startAtDown < minimum ? minimum : std::min (maximum, h - stretch.startAtDown);
    }
    repaint();
}

void TimelineView::videoOffsetStep (const juce::MouseEvent& e, int dist)
{
    const auto video = project.session.video;
    if ((! dragStarted && dist < 4) || video == nullptr)
        return;

    // No undo step is pushed for the video offset. The flag only ends the threshold check and
    // tells the release that this was not a click.
    dragStarted = true;
    const auto rate = project.session.sampleRate;
    // The offset is in seconds: pixels times samples per pixel, divided by the sample rate.
    auto offset = videoOffsetStart + (e.getPosition().x - mouseDownPos.x) * samplesPerPixel / rate;

    if (snapEnabled)
    {
        const auto fps = video->fps > 0.0 ? video->fps : 25.0;
        // Within 8 pixels of zero the offset becomes exactly 0, otherwise it goes to the nearest
        // whole frame. At 25 frames per second, 1.03 seconds is 25.75 frames and becomes 26 / 25 =
        // 1.04.
        offset = std::abs (offset) * rate < 8.0 * samplesPerPixel ? 0.0 : std::round (offset * fps) / fps;
    }

    project.setVideoOffset (offset);
    if (onVideoOffsetChanged)
        onVideoOffsetChanged();
    repaint();
}

void TimelineView::markerStep (const juce::MouseEvent& e, int dist)
{
    if ((! dragStarted && dist < 3) || project.findMarker (dragMarkerId) == nullptr)
        return;

    if (beginGesture())
    {
        // Done once, on the first real move. The dragged marker is left out so that it cannot snap
        // to its own position, and the list is sorted again because the others are appended at its
        // end.
        buildSnapPoints (false);
        for (auto& other : project.session.markers)
            if (other.id != dragMarkerId)
                snapPoints.push_back (other.pos);
        std::sort (snapPoints.begin(), snapPoints.end());
    }

    // The markers may be out of order while dragging; the release sorts them.
    project.findMarker (dragMarkerId)->pos = snapped (std::max<juce::int64> (0, sampleAtX (e.getPosition().x)));
    project.commit();
}

void TimelineView::cueStep (const juce::MouseEvent& e, int dist)
{
    if ((! dragStarted && dist < 3) || project.findCue (cueDrag.cueId) == nullptr)
        return;

    if (beginGesture())
    {
        buildSnapPoints (false);
        // Without this the cue would catch on the positions it is leaving. Every snap point with
        // one of those two values goes, even if something else shares it.
        snapPoints.erase (std::remove_if (snapPoints.begin(), snapPoints.end(),
                                          [this] (juce::int64 s) { return s == cueDrag.inAtDown || s == cueDrag.outAtDown; }),
                          snapPoints.end());
    }

    auto& cue = *project.findCue (cueDrag.cueId);
    // Dragging one edge keeps the cue at least a tenth of a second long, about 4800 samples at
    // 48000. Moving the whole cue keeps its length.
    const auto minimum = (juce::int64) (project.session.sampleRate * 0.1);
    const auto at = snapped (std::max<juce::int64> (0, sampleAtX (e.getPosition().x)));

    if (dragMode == DragMode::cueIn)
        cue.in = std::min (at, cue.out - minimum);
    else if (dragMode == DragMode::cueOut)
        cue.out = std::max (at, cue.in + minimum);
    else
    {
        const auto in0 = cueDrag.inAtDown, out0 = cueDrag.outAtDown;
        auto d = std::max ((juce::int64) std::llround ((e.getPosition().x - mouseDownPos.x) * samplesPerPixel), -in0);
        auto snappedIn = in0 + d, snappedOut = out0 + d;
        const auto inSnaps = snapSample (in0 + d, snappedIn);
        const auto outSnaps = snapSample (out0 + d, snappedOut);
        const auto inCorrection = snappedIn - (in0 + d), outCorrection = snappedOut - (out0 + d);

        // The edge with the smaller correction wins, and a tie goes to the in point. If in would
        // move by 5 and out by -3, the cue shifts by -3.
        if (outSnaps && (! inSnaps || std::abs (outCorrection) < std::abs (inCorrection)))
            d += outCorrection;
        else if (inSnaps)
            d += inCorrection;

        // A snap to the left may have taken the in point below zero again, so the limit is
        // repeated.
        d = std::max (d, -in0);
        cue.in = in0 + d;
        cue.out = out0 + d;
    }
    project.commit();
}

void TimelineView::warpPointStep (const juce::MouseEvent& e)
{
    const auto* clip = project.findClip (warpClipId);
    if (clip == nullptr || ! juce::isPositiveAndBelow (warpSelected, (int) warpAnchors.size()))
        return;

    const auto margin = (juce::int64) (project.session.sampleRate * 0.06);
    const auto i = (size_t) warpSelected;
    // Anchor targets count from the clip's start, so the snapped timeline position is converted
    // first.
    const auto f = snapped (sampleAtX (e.getPosition().x)) - clip->start;
    const auto lower = (i > 0 ? warpAnchors[i - 1].target : 0) + margin;
    const auto upper = i + 1 < warpAnchors.size() ? warpAnchors[i + 1].target - margin : std::numeric_limits<juce::int64>::max();
    // An anchor keeps 0.06 seconds from its neighbours, the first also from the clip's start, and
    // the last has no upper limit. When neighbours are too close the upper limit falls below the
    // lower one; the max then pins the anchor at lower. At 48000 the margin is about 2880, so
    // targets 10000 and 14000 give limits 12880 and 11120, and the result is 12880.
    warpAnchors[i].target = juce::jlimit (lower, std::max (lower, upper), f);
    repaint();
}

void TimelineView::envelopePointStep (const juce::MouseEvent& e, int dist)
{
    int index = -1;
    // Besides the clip, findClip fills in its track index, which is used below only once the clip
    // is known to exist.
    const auto* clip = project.findClip (envelopeClipId, &index);
    if (clip == nullptr || envelopePoint < 0 || (! dragStarted && dist < 3))
        return;

    beginGesture();
    const auto& track = project.session.tracks[(size_t) index];
    const auto h = track.lanes ? laneHeight (index) : trackHeight (index);
    // With lanes shown, the band belongs to the lane that holds the clip, not to the whole track.
    const auto rowTop = trackTop (index) + (track.lanes ? clipLane (index, clip->id) * laneHeight (index) : 0);
    const auto bandTop = (float) (rowTop + 4 + 21);
    const auto span = (float) std::max (0, std::max (0, h - 8 - 18) - 6);

    const auto y = juce::jlimit (bandTop, bandTop + span, (float) e.getPosition().y);
    // A very low row can have a span of 0, so the divisor is kept at 1 or more.
    const auto u = juce::jlimit (0.0f, 1.0f, (y - bandTop) / std::max (span, 1.0f));
    // The top of the band is 12 dB and the bottom -60 dB. The exponent gives the upper part finer
    // control: halfway down, u is 0.5, its power about 0.284, and the result about -8.4 dB.
    const auto db = 12.0f - 72.0f * std::pow (u, 1.8181818f);
    project.moveEnvelopePoint (clip->id, envelopePoint, sampleAtX (e.getPosition().x), db);
}

//==============================================================================
void TimelineView::mouseUp (const juce::MouseEvent& e)
{
    // Must run before the resets below, because it chooses its work by dragMode and reads the
    // rubber band.
    releaseGesture (e);

    dragMode = DragMode::none;
    heightDrag.trackIndex = -1;
    rubberBand = {};
    dragOriginals.clear();
    autoFollow = {};
    snapPoints.clear();
    project.sendChangeMessage();
    repaint();
}

void TimelineView::releaseGesture (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto t = std::max<juce::int64> (0, sampleAtX (p.x));

    switch (dragMode)
    {
        case DragMode::moveClips:
            if (! dragStarted)
                break;
            if (newTrackHint)
            {
                moveDraggedClipsToNewTrack();
                newTrackHint = false;
                repaint();
            }
            // Runs after a possible move to a new track, so overlaps are settled with the clips in
            // their final places.
            if (project.editMode == editShuffle)
                project.shuffleOverlaps();
            break;

        case DragMode::marquee:
            // A press without a drag is a click that moves the transport, except for a popup
            // click.
            if (dragStarted || e.mods.isPopupMenu())
                break;
            engine.transport.locate (t);
            // The first cue containing the position becomes current. The out point is exclusive,
            // so where one cue ends at 200 and the next starts there, 200 belongs to the next.
            for (auto& cue : project.session.adrCues)
                if (cue.in <= t && t < cue.out)
                {
                    project.setCurrentCue (cue.id);
                    break;
                }
            break;

        case DragMode::exportRange:
            // A range under 4 pixels wide counts as a slip of the hand and is cleared. At 100
            // samples per pixel that is anything below 400 samples.
            if (project.exportOut - project.exportIn < (juce::int64) (samplesPerPixel * 4.0))
                project.setExportRange (-1, -1);
            project.markModified();
            break;

        case DragMode::stretch:
        {
            if (stretch.clipId == 0)
                break;
            const auto len = stretch.lengthAtDown < 2 ? 1 : stretch.lengthAtDown;
            const auto ratio = (double) stretch.previewLength / (double) len;
            // Changes of 0.2 percent or less are ignored, so a length going from 1000 to 1001
            // starts no stretch.
            if (std::abs (ratio - 1.0) > 0.002 && onStretchClip)
            {
                // Set before the call, so it is in place while onStretchClip runs. If no job is
                // pending afterwards it is cleared at once and the preview ends below; otherwise
                // the preview stays up.
                stretch.pendingClipId = stretch.clipId;
                onStretchClip (stretch.clipId, ratio, stretch.previewStart);
                if (project.pendingJobs.load() == 0)
                    stretch.pendingClipId = 0;
            }
            if (stretch.pendingClipId == 0)
            {
                stretch.clipId = 0;
                stretch.preview = {};
            }
            repaint();
            break;
        }

        case DragMode::trackHeight:
            project.markModified();
            break;

        case DragMode::videoOffset:
            if (! dragStarted)
                engine.transport.locate (t);
            break;

        case DragMode::hand:
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            break;

        case DragMode::zoomArea:
            // A band wider than 7 pixels fills the lanes. Anything smaller counts as a click and
            // zooms by a factor of 2, or 0.5 with Alt, around the pointer.
            if (dragStarted && rubberBand.getWidth() > 7)
            {
                const auto lane = laneWidth();
                const auto widthInSamples = rubberBand.getWidth() * samplesPerPixel;
                // Must come before samplesPerPixel changes, since the band was drawn at the old
                // zoom. A band 100 pixels into the lanes and 200 wide, at 50 samples per pixel,
                // moves the view by 5000; with 1000 pixels of lane the new zoom is 10.
                viewStart += (rubberBand.getX() - headerWidth) * samplesPerPixel;
                samplesPerPixel = juce::jlimit (minSamplesPerPixel, maxSamplesPerPixel, widthInSamples / (lane < 51 ? 50 : lane));
                updateScrollBars();
                if (onViewChanged)
                    onViewChanged();
            }
            else
                zoomBy (e.mods.isAltDown() ? 0.5 : 2.0, (float) p.x);
            break;

        case DragMode::trackReorder:
            if (reorderFrom >= 0 && reorderTo >= 0 && reorderFrom != reorderTo)
                project.moveTrack (reorderFrom, reorderTo);
            reorderFrom = reorderTo = -1;
            break;

        case DragMode::marker:
            if (dragStarted)
            {
                // Sorting waits for the release, and markers at the same position keep their
                // order. The commit needs no new undo step, because the drag has already pushed
                // one.
                std::stable_sort (project.session.markers.begin(), project.session.markers.end(),
                                  [] (const Marker& a, const Marker& b) { return a.pos < b.pos; });
                project.commit();
            }
            dragMarkerId = 0;
            break;

        case DragMode::automationPoint:
            dragPoint.pointId = 0;
            break;

        case DragMode::cueIn:
        case DragMode::cueOut:
        case DragMode::cueMove:
            if (dragStarted)
            {
                std::stable_sort (project.session.adrCues.begin(), project.session.adrCues.end(),
                                  [] (const AdrCue& a, const AdrCue& b) { return a.in < b.in; });
                project.commit();
            }
            cueDrag.cueId = 0;
            break;

        case DragMode::range:
            // Like the export range, a range under 4 pixels wide is treated as a click and
            // removed.
            if (project.rangeEnd - project.rangeStart < samplesPerPixel * 4.0)
            {
                project.clearRange();
            }
            break;

        case DragMode::comp:
            // The comp edit happens here, once, and only for a range at least 4 pixels wide; a
            // track id of 0 means that none is active.
            if (comp.trackId != 0 && comp.rangeEnd - comp.rangeStart >= samplesPerPixel * 4.0)
                project.compRange (comp.trackId, comp.takeClipId, comp.rangeStart, comp.rangeEnd);
            comp.trackId = 0;
            break;

        case DragMode::warpPoint:
            // Only the selection ends here. The moved target stays in warpAnchors, and neither the
            // drag nor the release writes it to the project.
            warpSelected = -1;
            repaint();
            break;

        case DragMode::envelopePoint:
            envelopePoint = -1;
            break;

        case DragMode::clipGain:
            gainDrag.clear();
            repaint();
            break;

        default:
            break;
    }
}

} // namespace vesk
