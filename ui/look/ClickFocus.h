#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::theme
{

/** Lets the buttons, toggles and combo boxes inside root (root included) keep no keyboard
    focus from a mouse click: the focus stays where it was, so a later Space or Return goes
    to the window's commands instead of clicking the button or opening the box again.
    Run it once a panel has made its controls. Message thread. */
void clicksKeepNoFocus (juce::Component& root);

} // namespace vesk::theme
