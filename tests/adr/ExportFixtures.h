#pragma once

#include "model/Project.h"

#include <cmath>

namespace vesk::test
{

/** A cue from in to out seconds at 48 kHz. */
inline AdrCue cueAt (int number, double inSeconds, double outSeconds, const juce::String& character = {},
                     const juce::String& scene = {})
{
    AdrCue c;
    c.number = number;
    c.in = (juce::int64) std::llround (inSeconds * 48000.0);
    c.out = (juce::int64) std::llround (outSeconds * 48000.0);
    c.character = character;
    c.scene = scene;
    return c;
}

} // namespace vesk::test
