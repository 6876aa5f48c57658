#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** How deleting and moving clips treat their neighbours; stored as an int by the project. */
enum EditMode : int
{
    editNormal = 0,
    editRipple = 1,
    editShuffle = 2
};

/** "NORMALE", "RIPPLE" or "SHUFFLE"; any unknown mode reads as normal. */
juce::String editModeName (int mode);

} // namespace vesk
