#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vesk
{

/** The role of a track: decides its strip preset, its colour and its stem. */
enum TrackRole : int
{
    roleNone = 0,
    roleDialogue = 1,
    roleMusicEffects = 2,
    roleEffects = 3,
    roleGuide = 4
};

/** Display names of the roles, by role number. */
inline const std::array<const char*, 5> roleNames { { "Nessuno", "Dialoghi", "M&E", "Effetti", "Guida" } };

/** Colours of the roles, by role number; the mixer draws a strip's role with them too. */
inline const std::array<juce::Colour, 5> roleColours { {
    juce::Colour (0xff848b97u), juce::Colour (0xff4aa8ffu), juce::Colour (0xffb58cffu),
    juce::Colour (0xffffc94du), juce::Colour (0xff6fbf73u),
} };

} // namespace vesk
