#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** A Time Warp anchor of the clip being warped: the press picks the anchor within 6 px
    (Alt removes it) or adds one, 60 ms or more inside the clip; the drag moves its target,
    snapped, keeping 60 ms from its neighbours. The anchors stay with the view until the
    warp is applied or cancelled. */
class WarpGesture : public TimelineGesture
{
public:
    WarpGesture (TimelineContext& view, juce::Point<int> downPosition, juce::int64 clipId);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    juce::int64 clipId;
    bool added = false;
    juce::int64 targetAtPress = 0;
};

} // namespace vesk
