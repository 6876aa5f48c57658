/*
 * Drives a gesture through one frame: a drag event scrolls if asked, must pass the threshold, then
 * reaches the family's step(), and cancel() withdraws the pushed undo step before restore() runs.
 * The flag moved ends the threshold test for good; undoPushed keeps the step single.
 */
#include "ui/timeline/gestures/TimelineGesture.h"

#include <cmath>

namespace vesk
{

TimelineGesture::TimelineGesture (TimelineContext& v, Mode mode, juce::Point<int> downPosition, Options o)
    : view (v), project (v.project), engine (v.engine), downPos (downPosition), kind (mode), options (o)
{
}

void TimelineGesture::drag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto offset = p - downPos;
    const auto dist = juce::roundToInt (std::hypot ((double) offset.x, (double) offset.y));

    // Scrolling comes before the threshold, so step() already maps x with the new viewStart.
    if (options.autoScroll)
    {
        if (p.x > view.laneRight() - 12)
            view.viewStart += 20.0 * view.samplesPerPixel;
        else if (p.x < headerWidth + 12)
            view.viewStart -= 20.0 * view.samplesPerPixel;
        view.updateScrollBars();
    }

    if (! moved && ! passedThreshold (e, dist))
        return;

    step (e, dist);
}

void TimelineGesture::cancel()
{
    if (undoPushed)
    {
        // The step this gesture pushed is the newest; nothing was redoable before it.
        project.withdrawLastStep();
        // Cleared so that a second cancel() cannot withdraw an older step.
        undoPushed = false;
    }
    restore();
    view.requestRepaint();
}

bool TimelineGesture::beginUndoStep()
{
    moved = true;
    if (undoPushed)
        return false;

    undoPushed = true;
    project.pushUndo();
    return true;
}

void TimelineGesture::pressMadeUndoStep()
{
    moved = true;
    undoPushed = true;
}

juce::int64 TimelineGesture::snapped (juce::int64 pos) const
{
    view.snapSample (pos, pos);
    return pos;
}

juce::int64 TimelineGesture::sampleAt (int x) const
{
    return std::max<juce::int64> (0, view.sampleAtX (x));
}

} // namespace vesk
