#pragma once

#include "model/InsertChain.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

/** One insert position of a channel strip: free ("+"), or the slot's name with a lamp
    that tells loading (yellow), running (green), bypassed (dim, on a dark red face) and
    failed (accent, with an accent outline). A click, left or right, goes to onClick; the
    owner tells them apart. The owner sets slot, repaints and sets the tooltip
    (insertTooltip). Message thread only. */
class InsertButton : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    InsertButton() = default;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    std::function<void (const juce::MouseEvent&)> onClick;

    /** The slot shown; null when the position is free. */
    std::shared_ptr<InsertSlot> slot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertButton)
};

/** The tooltip of an insert position: what a click on it does, or the slot's error text,
    or its name, maker, compensated latency at the session's rate and what the clicks do. */
juce::String insertTooltip (const InsertSlot* slot, double sessionRate);

} // namespace vesk
