#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk::theme
{

/** WCAG 2.0 relative luminance, 0 (black) to 1 (white). */
float relativeLuminance (juce::Colour colour);

/** WCAG 2.0 contrast ratio of two colours, 1 to 21. */
float contrastRatio (juce::Colour a, juce::Colour b);

} // namespace vesk::theme
