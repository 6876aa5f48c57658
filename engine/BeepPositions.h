#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** Timeline positions of `count` countdown beeps before a cue that starts at cueStart,
    within the pre-roll that starts at prerollStart, in time order: one second apart, or
    closer (down to 0.25 s) when the pre-roll is short; beeps that would fall before the
    pre-roll are left out. */
std::vector<juce::int64> beepPositions (juce::int64 cueStart, juce::int64 prerollStart, int count, double sampleRate);

} // namespace vesk
