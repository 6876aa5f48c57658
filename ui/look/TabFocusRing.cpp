/*
 * Remembers whether the part last gained focus by Tab, and repaints it when that changes.
 */
#include "ui/look/TabFocusRing.h"

#include "ui/look/Theme.h"

namespace vesk::theme
{

void TabFocusRing::gained (juce::Component& part, juce::Component::FocusChangeType cause)
{
    const bool byTab = cause == juce::Component::focusChangedByTabKey;
    if (byTab != shown)
    {
        shown = byTab;
        part.repaint();
    }
}

void TabFocusRing::lost (juce::Component& part)
{
    if (shown)
    {
        shown = false;
        part.repaint();
    }
}

void TabFocusRing::paint (juce::Graphics& g, const juce::Component& part) const
{
    // Asks for the part's own focus, children excluded, so the flag alone never draws a ring.
    if (shown && part.hasKeyboardFocus (false))
        paintRing (g, part.getLocalBounds().toFloat(), 0.0f, colourTable.blue);
}

} // namespace vesk::theme
