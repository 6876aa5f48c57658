#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vesk::theme
{

/** The colours given to new tracks in turn; they do not change with the theme. The
    project colours its tracks with them, so they sit with the session model. */
inline const std::array<juce::Colour, 8> trackColours { {
    juce::Colour (0xffe5584cu), juce::Colour (0xffe9944au), juce::Colour (0xffe7c44au), juce::Colour (0xff6fbf73u),
    juce::Colour (0xff4aa8c9u), juce::Colour (0xff6f7be0u), juce::Colour (0xffb36fd6u), juce::Colour (0xffd66fa3u),
} };

} // namespace vesk::theme
