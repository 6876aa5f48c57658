/*
 * Locates the playhead at the pointer, unsnapped, on the press and at each step; restore returns
 * it to where it was before the press.
 */
#include "ui/timeline/gestures/ScrubGesture.h"

namespace vesk
{

ScrubGesture::ScrubGesture (TimelineContext& v, Mode mode, juce::Point<int> down)
    : TimelineGesture (v, mode, down, { 0, mode == Mode::locate })
{
}

void ScrubGesture::burst()
{
    engine.transport.playFor ((int) (project.session().sampleRate * 0.09));
}

bool ScrubGesture::begin (const juce::MouseEvent&)
{
    // Must be read before the locate below, which moves the playhead that restore() goes back to.
    positionAtDown = view.playhead();
    engine.transport.locate (sampleAt (downPos.x));
    if (mode() == Mode::scrub)
        burst();
    return true;
}

void ScrubGesture::step (const juce::MouseEvent& e, int)
{
    engine.transport.locate (sampleAt (e.getPosition().x));
    if (mode() == Mode::scrub || (e.mods.isAltDown() && ! engine.recording.isRecording()))
        burst();
}

void ScrubGesture::restore()
{
    engine.transport.locate (positionAtDown);
}

} // namespace vesk
