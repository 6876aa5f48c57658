#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** The Hand tool: the lanes follow the pointer in time and height. */
class HandGesture : public TimelineGesture
{
public:
    HandGesture (TimelineContext& view, juce::Point<int> downPosition);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    double viewStartAtDown = 0.0;
    int scrollYAtDown = 0;
};

} // namespace vesk
