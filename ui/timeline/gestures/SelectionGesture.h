#pragma once

#include "ui/timeline/gestures/TimelineGesture.h"

namespace vesk
{

/** The Range tool's time range over the rows dragged across (cleared when under 4 px),
    and the Comp tool's range on a track's take lanes, which the release copies from the
    pressed take when it spans 4 px or more. Both snap. */
class SelectionGesture : public TimelineGesture
{
public:
    /** mode is range or comp; for comp, trackId and takeClipId name the pressed take. */
    SelectionGesture (TimelineContext& view, Mode mode, juce::Point<int> downPosition, int trackId = 0, juce::int64 takeClipId = 0);

    bool begin (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::int64 takeClip() const noexcept { return take; }

protected:
    void step (const juce::MouseEvent& e, int dist) override;
    void release (const juce::MouseEvent& e) override;
    void restore() override;

private:
    struct Range
    {
        juce::int64 start = -1, end = -1;
        int firstTrack = -1, lastTrack = -1;
    };

    void setProjectRange (const Range& r);

    int trackId;
    juce::int64 take;
    juce::int64 anchor = 0;
    int anchorRow = 0;
    Range atPress;
    juce::int64 compStart = 0, compEnd = 0;
};

} // namespace vesk
