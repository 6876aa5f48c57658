/*
 * Drags clip gains, envelope points, automation points and automation segments, with the mode
 * choosing the path through begin and step. The press finds or adds its target and keeps the start
 * values, and the steps turn the pointer's height into a level and write it to the project. pointA
 * changes meaning with the mode: an index into the clip's envelope, where -1 means none, or an
 * automation point's id, where 0 means none. The press works with the row it was given; the steps
 * look the row up again from trackId, since rows can shift.
 */
#include "ui/timeline/gestures/PointGesture.h"

#include "model/Automation.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr float envelopeTopDb = 12.0f;
constexpr float envelopeSpanDb = 72.0f;
constexpr float envelopeCurve = 0.55f;

float roundToTenth (float v)
{
    return std::round (v * 10.0f) / 10.0f;
}

int thresholdOf (TimelineGesture::Mode mode)
{
    // The segment's 0 has no effect on its drag, as passedThreshold tests that mode by itself.
    return mode == TimelineGesture::Mode::clipGain ? 2 : mode == TimelineGesture::Mode::automationSegment ? 0 : 3;
}
} // namespace

PointGesture::PointGesture (TimelineContext& v, Mode mode, juce::Point<int> down, int track, juce::int64 clip, int a, int b)
    : TimelineGesture (v, mode, down, { thresholdOf (mode), false }), trackIndex (track), clipId (clip), pointA (a), pointB (b)
{
}

bool PointGesture::begin (const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (trackIndex, (int) project.session().tracks.size()))
        return false;
    trackId = project.session().tracks[(size_t) trackIndex].id;

    switch (mode())
    {
        case Mode::clipGain:
        {
            const auto* clip = project.findClip (clipId);
            if (clip == nullptr)
                return false;
            // The pressed clip goes first, because highlight() takes the front entry, and the loop
            // skips it so that it is not listed twice.
            gains = { { clip->id, clip->gainDb } };
            for (auto id : project.selection().clips)
                if (id != clipId)
                    if (const auto* other = project.findClip (id))
                        gains.push_back ({ id, other->gainDb });
            return true;
        }
        case Mode::envelopePoint:
            return beginEnvelope (e);
        default:
            return beginAutomation();
    }
}

bool PointGesture::beginEnvelope (const juce::MouseEvent& e)
{
    const auto* clip = project.findClip (clipId);
    if (clip == nullptr)
        return false;

    const auto p = downPos.toFloat();
    // The point band starts 18 px below the clip's top and has a 3 px margin above and below.
    // stepEnvelope must use the same geometry, or a point would jump on the first step.
    const auto r = view.clipBounds (trackIndex, *clip);
    const auto top = r.getY() + 18.0f;
    const auto span = std::max (0.0f, std::max (0.0f, r.getHeight() - 18.0f) - 6.0f);

    pointA = -1;
    for (int i = 0; i < (int) clip->env.size(); ++i)
    {
        const auto& point = clip->env[(size_t) i];
        // Envelope times count from the start of the source, not of the clip: time 700 with offset
        // 500 in a clip at 10000 lies at 10200.
        const auto x = view.sampleToX ((double) (point.time + clip->start - clip->offset));
        const auto u = std::pow (juce::jlimit (0.0f, 1.0f, (envelopeTopDb - point.value) / envelopeSpanDb), envelopeCurve);
        const auto y = top + 3.0f + u * span;
        // The loop runs on after a hit, so where points overlap the last one is picked.
        if (std::abs (x - p.x) < 7.0f && std::abs (y - p.y) < 7.0f)
            pointA = i;
    }

    if (pointA < 0)
    {
        // The inverse of the curve above; the divisor of at least 1 covers a row too low to have a
        // band.
        const auto u = juce::jlimit (0.0f, 1.0f, (p.y - (top + 3.0f)) / std::max (span, 1.0f));
        const auto db = envelopeTopDb - envelopeSpanDb * std::pow (u, 1.0f / envelopeCurve);
        pointA = project.clipGain().addEnvelopePoint (clipId, view.sampleAtX (p.x), db);
        pressMadeUndoStep();
        return true;
    }

    // This comes after the adding branch, so Alt on an empty spot still adds a point. After a
    // removal no point is left to drag, hence the false.
    if (e.mods.isAltDown())
    {
        project.clipGain().removeEnvelopePoint (clipId, pointA);
        pointA = -1;
        return false;
    }
    return true;
}

bool PointGesture::beginAutomation()
{
    const auto& track = project.session().tracks[(size_t) trackIndex];
    const auto shownLane = track.live->view.autoParam.load();

    if (mode() == Mode::automationSegment)
    {
        const auto& lane = automationLane (track, shownLane);
        const auto find = [&lane] (int id) {
            return std::find_if (lane.begin(), lane.end(), [id] (const AutoPoint& a) { return a.id == id; });
        };
        const auto a = find (pointA), b = find (pointB);
        if (a == lane.end() || b == lane.end())
            return false;
        // The steps move both ends from these values, so their times stay fixed and the height
        // change does not build up.
        timeA = a->time;
        timeB = b->time;
        valueA = a->value;
        valueB = b->value;
        return true;
    }

    // The points must be there before the snapped() call below, and the steps snap to them too.
    view.buildSnapPoints (false);
    if (pointA == 0)
    {
        const auto time = snapped (sampleAt (downPos.x));
        const auto value = view.automationYToValue (trackIndex, shownLane, (float) downPos.y);
        pointA = project.automation().addAutomationPoint (trackId, time, value);
        pressMadeUndoStep();
    }
    return true;
}

bool PointGesture::passedThreshold (const juce::MouseEvent& e, int dist) const
{
    // Height alone counts, so a sideways move does not start a segment drag.
    if (mode() == Mode::automationSegment)
        return std::abs (e.getPosition().y - downPos.y) >= 2;
    return TimelineGesture::passedThreshold (e, dist);
}

void PointGesture::step (const juce::MouseEvent& e, int)
{
    const auto p = e.getPosition();
    const auto index = project.trackIndex (trackId);
    if (index < 0)
        return;

    switch (mode())
    {
        case Mode::clipGain:
        {
            beginUndoStep();
            // Up is louder: 10 px up adds 2 dB, or 0.4 dB with Shift. Each clip is limited from
            // its own gain at the press, so dragging back from a limit restores the differences
            // between the clips.
            const auto change = (float) (downPos.y - p.y) * (e.mods.isShiftDown() ? 0.04f : 0.2f);
            for (auto& start : gains)
                project.clipGain().setClipGainLive (start.clipId, roundToTenth (juce::jlimit (-40.0f, 18.0f, start.gainAtDown + change)));
            return;
        }
        case Mode::envelopePoint:
            stepEnvelope (p);
            return;
        case Mode::automationSegment:
            stepSegment (p);
            return;
        default:
        {
            if (pointA == 0)
                return;
            beginUndoStep();
            const auto lane = project.session().tracks[(size_t) index].live->view.autoParam.load();
            project.automation().moveAutomationPoint (trackId, pointA, snapped (sampleAt (p.x)), view.automationYToValue (index, lane, (float) p.y));
            return;
        }
    }
}

void PointGesture::stepEnvelope (juce::Point<int> p)
{
    int index = -1;
    const auto* clip = project.findClip (clipId, &index);
    if (clip == nullptr || pointA < 0)
        return;

    beginUndoStep();
    const auto& track = project.session().tracks[(size_t) index];
    const auto h = track.lanes ? view.laneHeight (index) : view.trackHeight (index);
    // With take lanes open, the clip's row is its lane within the track. The 21 px below are the
    // 18 and 3 px used at the press.
    const auto rowTop = view.trackTop (index) + (track.lanes ? view.clipLane (index, clip->id) * view.laneHeight (index) : 0);
    const auto bandTop = (float) (rowTop + 4 + 21);
    const auto span = (float) std::max (0, std::max (0, h - 8 - 18) - 6);

    const auto y = juce::jlimit (bandTop, bandTop + span, (float) p.y);
    const auto u = juce::jlimit (0.0f, 1.0f, (y - bandTop) / std::max (span, 1.0f));
    // The exponent is 1 / 0.55, the inverse of the drawing curve. Halfway down, 0.5 to that power
    // is about 0.284, which gives 12 - 20.4 = -8.4 dB.
    const auto db = 12.0f - 72.0f * std::pow (u, 1.8181818f);
    project.clipGain().moveEnvelopePoint (clip->id, pointA, view.sampleAtX (p.x), db);
}

void PointGesture::stepSegment (juce::Point<int> p)
{
    const auto index = project.trackIndex (trackId);
    beginUndoStep();
    const auto lane = project.session().tracks[(size_t) index].live->view.autoParam.load();
    const auto dy = (float) (p.y - downPos.y);
    // The shift is made in pixels and turned back into a value for each end, so both ends move by
    // the same height on screen even where the lane's scale is not linear.
    const auto moveEnd = [&] (int pointId, juce::int64 time, float value) {
        const auto y0 = view.automationValueToY (index, lane, value);
        project.automation().moveAutomationPoint (trackId, pointId, time, view.automationYToValue (index, lane, y0 + dy));
    };
    moveEnd (pointA, timeA, valueA);
    moveEnd (pointB, timeB, valueB);
}

void PointGesture::release (const juce::MouseEvent&)
{
    if (mode() == Mode::clipGain)
        view.requestRepaint();
    if (mode() != Mode::automationSegment)
        pointA = mode() == Mode::envelopePoint ? -1 : 0;
    // With the list empty, highlight() no longer names a gain clip.
    gains.clear();
}

TimelineGesture::Highlight PointGesture::highlight() const
{
    Highlight h;
    if (mode() == Mode::clipGain && ! gains.empty())
        h.gainClip = gains.front().clipId;
    if (mode() == Mode::automationPoint)
    {
        h.pointTrackId = trackId;
        h.pointId = pointA;
    }
    return h;
}

} // namespace vesk
