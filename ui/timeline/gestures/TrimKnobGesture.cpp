/*
 * Turns vertical travel since the press into a trim value, which step() and restore() both write
 * through setTrim(), so the limit and the header repaint apply to each.
 */
#include "ui/timeline/gestures/TrimKnobGesture.h"

#include "model/StripControl.h"

#include <cmath>

namespace vesk
{

namespace
{
constexpr float trimLimitDb = 24.0f;
}

TrimKnobGesture::TrimKnobGesture (TimelineContext& v, juce::Point<int> down, int track)
    : TimelineGesture (v, Mode::trimKnob, down, {}), trackId (track)
{
}

bool TrimKnobGesture::begin (const juce::MouseEvent&)
{
    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return false;
    trimAtDown = track->live->trim.load();
    return true;
}

void TrimKnobGesture::setTrim (float db)
{
    const auto index = project.trackIndex (trackId);
    if (index < 0)
        return;
    StripControl (project).set (trackId, stripRow ("trim"), juce::jlimit (-trimLimitDb, trimLimitDb, db));
    view.requestRepaint ({ 0, view.trackTop (index), headerWidth, 80 });
}

void TrimKnobGesture::step (const juce::MouseEvent& e, int)
{
    const auto scale = e.mods.isShiftDown() ? 0.04f : 0.25f;
    // Up raises the value: from 0 dB, 3 px up give 0.75, times ten 7.5, rounded to 8, so 0.8 dB.
    setTrim (std::round (((float) (downPos.y - e.getPosition().y) * scale + trimAtDown) * 10.0f) / 10.0f);
}

void TrimKnobGesture::restore()
{
    setTrim (trimAtDown);
}

} // namespace vesk
