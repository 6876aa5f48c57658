#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class TimelineContext;

/** The timeline's feedback for a pointer that moves without a pressed button: the cursor
    for what lies under it and the active tool, the highlight of a track border it can drag,
    and the blade tool's guide, snapped as a cut would be. The highlight and the guide are
    the view's state, which the layers paint. Message thread only. */
class Hover
{
public:
    explicit Hover (TimelineContext& view) : view (view) {}

    void move (const juce::MouseEvent& e);
    /** Takes the highlight and the guide away. */
    void exit();

private:
    TimelineContext& view;
};

} // namespace vesk
