// The gesture in progress: the view keeps at most one, made by the press from what it lies
// on, and hands it the drags, the release and Escape.

#include "ui/timeline/TimelineView.h"

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

TimelineView::DragMode TimelineView::dragMode() const noexcept
{
    return gesture != nullptr ? gesture->mode() : DragMode::none;
}

bool TimelineView::startGesture (std::unique_ptr<TimelineGesture> g, const juce::MouseEvent& e)
{
    if (! g->begin (e))
        return false;

    gesture = std::move (g);
    return true;
}

void TimelineView::mouseDrag (const juce::MouseEvent& e)
{
    if (gesture != nullptr)
        gesture->drag (e);
}

void TimelineView::mouseUp (const juce::MouseEvent& e)
{
    // The gesture leaves the view before its release runs, so that what the release calls
    // sees no gesture in progress.
    if (auto ended = std::move (gesture))
        ended->end (e);

    snapPoints.clear();
    project.sendChangeMessage();
    repaint();
}

void TimelineView::cancelGesture()
{
    if (auto cancelled = std::move (gesture))
        cancelled->cancel();

    snapPoints.clear();
    project.sendChangeMessage();
    repaint();
}

bool TimelineView::keyPressed (const juce::KeyPress& key)
{
    if (gesture == nullptr || key != juce::KeyPress::escapeKey)
        return false;

    cancelGesture();
    return true;
}

} // namespace vesk
