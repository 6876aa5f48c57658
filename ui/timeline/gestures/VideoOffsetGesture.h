#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** The video lane dragged sideways: the video's offset follows from 4 px, with snapping
    exactly 0 within 8 px and else whole frames; a click without a drag locates there. */
class VideoOffsetGesture : public TimelineGesture
{
public:
    VideoOffsetGesture (TimelineContext& view, juce::Point<int> downPosition);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    void setOffset (double seconds);

    double offsetAtDown = 0.0;
};

} // namespace vesk
