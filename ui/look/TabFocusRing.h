#pragma once

#include "ui/look/Painting.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::theme
{

/** The focus ring of a part that takes the keyboard focus but is no control: a table, a
    view, a window's content. Tab (or Shift+Tab) gives it the focus with a ring along its
    edge (paintRing); a click or the program giving it the focus shows none, as these parts
    take the focus from every click. The part calls gained, lost and paint from its own
    focusGained, focusLost and paintOverChildren. Message thread. */
class TabFocusRing
{
public:
    void gained (juce::Component& part, juce::Component::FocusChangeType cause);
    void lost (juce::Component& part);

    /** The ring along the part's edge while it shows. */
    void paint (juce::Graphics& g, const juce::Component& part) const;

private:
    bool shown = false;
};

} // namespace vesk::theme
