/*
 * Measures how far apart two colours are in lightness from their red, green and blue alone; alpha
 * plays no part.
 */
#include "ui/look/Contrast.h"

#include <cmath>

namespace vesk::theme
{
namespace
{
float linearised (juce::uint8 channel)
{
    const float c = (float) channel / 255.0f;
    return c <= 0.03928f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}
} // namespace

float relativeLuminance (juce::Colour colour)
{
    return 0.2126f * linearised (colour.getRed()) + 0.7152f * linearised (colour.getGreen())
         + 0.0722f * linearised (colour.getBlue());
}

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    // Sorting the luminances makes the argument order irrelevant: black and white give 1.05 / 0.05
    // = 21 either way.
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

} // namespace vesk::theme
