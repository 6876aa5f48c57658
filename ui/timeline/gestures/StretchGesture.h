#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** The Stretch tool on a clip: the nearer edge follows the pointer (snapped) between a
    quarter and four times the clip's length while the clip shows a stretched picture of
    its waveform; the release hands the ratio and the new start to the main window, and
    the preview stays until the render it started is in. */
class StretchGesture : public TimelineGesture
{
public:
    StretchGesture (TimelineContext& view, juce::Point<int> downPosition, int trackIndex, juce::int64 clipId);

    bool begin (const juce::MouseEvent& e) override;

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    /** The clip's waveform, as wide as the clip on screen. */
    juce::Image makePreview (const Track& track, const Clip& clip) const;

    int trackIndex;
    juce::int64 clipId;
};

} // namespace vesk
