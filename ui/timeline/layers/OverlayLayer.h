#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class TimelineContext;

/** What is painted live over the timeline's pictures on every frame: the file-drop frame,
    the border highlight, the gesture's feedback, the blade guide, the playhead and the A/B
    frame. */
class OverlayLayer
{
public:
    explicit OverlayLayer (TimelineContext& view) : view (view) {}

    void paint (juce::Graphics& g);

    /** How often the overlay was painted. */
    int paints() const noexcept { return count; }

private:
    void paintOverlay (juce::Graphics& g);

    TimelineContext& view;
    int count = 0;
};

} // namespace vesk
