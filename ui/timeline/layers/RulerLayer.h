#pragma once

#include "ui/timeline/layers/LayerPicture.h"
#include "ui/timeline/layers/PaintKit.h"

namespace vesk
{

class TimelineContext;

/** The strip above the tracks: the export bar, the ruler with its ticks, loop, markers
    and cue marks, the video lane and the controls corner, kept as two pictures (over the
    headers and over the lanes) and painted again when the view's span (the part over the
    lanes only), the time code's format and start, the markers, the cues, the ranges, the
    loop, the video or the corner's buttons changed. */
class RulerLayer
{
public:
    explicit RulerLayer (TimelineContext& view) : view (view) {}

    /** Covers area() with opaque pictures. */
    void paint (juce::Graphics& g);
    /** The strip above the headers and the lanes. */
    juce::Rectangle<int> area() const;

    /** How often the strip's pictures were painted again. */
    int renders() const noexcept { return picture.renders + cornerPicture.renders; }

    /** The video lane's offset pill: "+250 ms"; empty within 0.4 ms of no offset. */
    static juce::String videoOffsetText (double offsetSeconds);

private:
    /** The key of what the strip shows; of what lies over the lanes, with the view's span. */
    juce::uint64 key (juce::Rectangle<int> strip, bool lanes) const;
    void paintVideoLane (juce::Graphics& g);
    void paintExportBar (juce::Graphics& g);
    /** The export bar first, then the ruler with its ticks, loop, markers and cycles. */
    void paintRuler (juce::Graphics& g);

    TimelineContext& view;
    LayerPicture picture, cornerPicture;   // over the lanes, over the headers
    paintkit::GradientStrips gradients;
};

} // namespace vesk
