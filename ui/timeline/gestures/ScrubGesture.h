#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** The playhead following the pointer: on the ruler it locates (and plays 90 ms bursts
    with Alt while not recording); with the Scrub tool every step plays a 90 ms burst. */
class ScrubGesture : public TimelineGesture
{
public:
    /** mode is locate or scrub. */
    ScrubGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void restore() override;

private:
    void burst();

    juce::int64 positionAtDown = 0;
};

} // namespace vesk
