#pragma once

#include "ui/timeline/layers/LayerPicture.h"

namespace vesk
{

class TimelineView;

/** The strip above the tracks: the export bar, the ruler with its ticks, loop, markers
    and cue marks, the video lane and the controls corner, kept as one picture and
    painted again when the view's span, the markers, the cues, the ranges, the loop, the
    video or the corner's buttons changed. */
class RulerLayer
{
public:
    explicit RulerLayer (TimelineView& view) : view (view) {}

    void paint (juce::Graphics& g);

    /** How often the strip's picture was painted again. */
    int renders() const noexcept { return picture.renders; }

private:
    juce::uint64 key (juce::Rectangle<int> strip) const;

    TimelineView& view;
    LayerPicture picture;
};

} // namespace vesk
