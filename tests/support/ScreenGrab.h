#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk::test
{

/** The pixels the X server shows in an area of the screen (the root window), child windows
    of other processes included, such as a web view or a plug-in editor, which a component
    snapshot cannot see. An invalid image when the display cannot be read. */
juce::Image grabScreen (juce::Rectangle<int> area);

} // namespace vesk::test
