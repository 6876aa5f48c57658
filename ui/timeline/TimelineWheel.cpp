// The mouse wheel and the trackpad pinch: trim knob, zoom, track heights and scrolling.

#include "ui/timeline/TimelineView.h"

#include "model/StripControl.h"

#include <cmath>

namespace vesk
{

// The cases are tried in this order and the first match takes the whole event, so over a trim knob
// the modifier keys have no effect.
void TimelineView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto h = hitAt (e.getPosition());
    const auto& tracks = project.session().tracks;

    if (h.kind == HitKind::trimKnob && juce::isPositiveAndBelow (h.trackIndex, (int) tracks.size()))
    {
        const auto& track = tracks[(size_t) h.trackIndex];
        // The sum is rounded to tenths: from 0.0 dB a deltaY of 0.26 adds 2.08, which is stored as
        // 2.1.
        const auto db = std::round ((wheel.deltaY * 8.0f + track.live->trim.load()) * 10.0f) / 10.0f;
        StripControl (project).set (*track.live, track.id, stripRow ("trim"), juce::jlimit (-24.0f, 24.0f, db));
    }
    else if (e.mods.isCtrlDown() || e.mods.isCommandDown())
    {
        // The exponential makes equal turns up and down cancel out, since their factors multiply
        // to 1.
        zoomBy (std::exp (wheel.deltaY * 1.6), -1.0f);
    }
    else if (e.mods.isAltDown())
    {
        // A deltaY of 0.25 gives -30, so an average height of 80 becomes 110.
        setAllTrackHeights (averageTrackHeight() - (int) (wheel.deltaY * -120.0f));
    }
    else if (e.mods.isShiftDown())
    {
        const auto s = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
        viewStart -= std::round (s * 700.0) * samplesPerPixel;   // whole pixels
        updateScrollBars();
    }
    else
    {
        // Only the stronger axis scrolls, so a slightly slanted swipe doesn't drift the other way.
        if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
            viewStart -= std::round (wheel.deltaX * 700.0) * samplesPerPixel;
        else
            scrollY += (int) (wheel.deltaY * -600.0f);
        updateScrollBars();
    }

    repaint();
}

void TimelineView::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    zoomBy (scaleFactor, -1.0f);
}

} // namespace vesk
