#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** The loop region drawn from the press (Shift on the ruler, Ctrl on a lane), turned on
    while it has a length; and the export range on the export bar: a new range from the
    press, either edge within 7 px, or the whole range from inside it, snapped, cleared at
    the release when it spans under 4 px. */
class TimeRangeGesture : public TimelineGesture
{
public:
    /** mode is loopRegion or exportRange. */
    TimeRangeGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition);

    bool begin (const juce::MouseEvent& e) override;

    juce::int64 anchorSample() const noexcept { return anchor; }

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    void loopChanged();

    enum Handle { newRange, inEdge, outEdge, wholeRange };

    juce::int64 anchor = 0, grabOffset = 0;
    Handle handle = newRange;
    juce::int64 startAtPress = 0, endAtPress = 0;
    bool loopingAtPress = false;
};

} // namespace vesk
