#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** A track's bottom border dragged to its height (48..400 px; every track's with Shift),
    live view state marked changed at the release; or a track header dragged to a new place
    in the list, shown by a line and moved at the release. */
class TrackGesture : public TimelineGesture
{
public:
    /** mode is trackHeight or trackReorder. */
    TrackGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition, int trackIndex);

    bool begin (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    Highlight highlight() const override;

    /** The row the reorder would move the track to. */
    int reorderTarget() const noexcept { return to; }

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    int from, to;
    int heightAtDown = 0;
    std::vector<int> heightsAtDown;   // every track's, for cancel
};

} // namespace vesk
