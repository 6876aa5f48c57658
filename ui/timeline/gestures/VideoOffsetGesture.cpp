/*
 * Shifts the video's offset by the distance from the press, and treats a press that never reached
 * the threshold as a click that locates. markMoved() in step() is what tells the two apart, for
 * release() as for restore().
 */
#include "ui/timeline/gestures/VideoOffsetGesture.h"

#include <cmath>

namespace vesk
{

VideoOffsetGesture::VideoOffsetGesture (TimelineContext& v, juce::Point<int> down)
    : TimelineGesture (v, Mode::videoOffset, down, { 4, false })
{
}

bool VideoOffsetGesture::begin (const juce::MouseEvent&)
{
    offsetAtDown = project.session().video != nullptr ? project.session().video->offset.load() : 0.0;
    return true;
}

void VideoOffsetGesture::setOffset (double seconds)
{
    project.files().setVideoOffset (seconds);
    if (view.actions.videoOffsetChanged)
        view.actions.videoOffsetChanged();
    view.requestRepaint();
}

void VideoOffsetGesture::step (const juce::MouseEvent& e, int)
{
    const auto video = project.session().video;
    if (video == nullptr)
        return;

    markMoved();
    const auto rate = project.session().sampleRate;
    const auto spp = view.samplesPerPixel;
    auto offset = offsetAtDown + (e.getPosition().x - downPos.x) * spp / rate;

    if (view.snapEnabled)
    {
        const auto fps = video->fps > 0.0 ? video->fps : 25.0;
        // At 48000 Hz and 100 samples a pixel, offsets under 800 samples become 0; at 25 fps 0.11
        // s is 2.75 frames, rounded to 3, so 0.12 s.
        offset = std::abs (offset) * rate < 8.0 * spp ? 0.0 : std::round (offset * fps) / fps;
    }
    setOffset (offset);
}

void VideoOffsetGesture::release (const juce::MouseEvent& e)
{
    if (! hasMoved())
        engine.transport.locate (sampleAt (e.getPosition().x));
}

void VideoOffsetGesture::restore()
{
    if (hasMoved() && project.session().video != nullptr)
        setOffset (offsetAtDown);
}

} // namespace vesk
