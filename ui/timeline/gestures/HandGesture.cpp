/*
 * Scrolls the view with the pointer by subtracting the whole distance since the press from the
 * scroll position stored in begin. Nothing accumulates between steps, so returning to the press
 * point brings back the old view, and restore can use the same two values.
 */
#include "ui/timeline/gestures/HandGesture.h"

namespace vesk
{

HandGesture::HandGesture (TimelineContext& v, juce::Point<int> down)
    : TimelineGesture (v, Mode::hand, down, {})
{
}

bool HandGesture::begin (const juce::MouseEvent&)
{
    viewStartAtDown = view.viewStart;
    scrollYAtDown = view.scrollY;
    view.showCursor (juce::MouseCursor::DraggingHandCursor);
    return true;
}

void HandGesture::step (const juce::MouseEvent& e, int)
{
    const auto offset = e.getPosition() - downPos;
    // At 10 samples per pixel, 30 pixels to the right show the timeline from 300 samples earlier.
    view.viewStart = viewStartAtDown - offset.x * view.samplesPerPixel;
    view.scrollY = scrollYAtDown - offset.y;
    view.updateScrollBars();
    view.requestRepaint();
}

void HandGesture::release (const juce::MouseEvent&)
{
    view.showCursor (juce::MouseCursor::PointingHandCursor);
}

void HandGesture::restore()
{
    view.viewStart = viewStartAtDown;
    view.scrollY = scrollYAtDown;
    view.updateScrollBars();
    view.showCursor (juce::MouseCursor::PointingHandCursor);
}

} // namespace vesk
