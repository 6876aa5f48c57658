#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** A track's trim knob dragged vertically: 0.25 dB a pixel, 0.04 with Shift, in tenths of
    a dB within -24..+24. Live state: no undo step, the session marked changed. */
class TrimKnobGesture : public TimelineGesture
{
public:
    TrimKnobGesture (TimelineContext& view, juce::Point<int> downPosition, int trackId);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void restore() override;

private:
    void setTrim (float db);

    int trackId;
    float trimAtDown = 0.0f;
};

} // namespace vesk
