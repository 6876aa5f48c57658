#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** A marker, or a cycle when `end` lies after `pos`. */
struct Marker
{
    int id = 0;
    juce::int64 pos = 0;
    juce::int64 end = -1;
    juce::String name;
    juce::Colour colour { 0xffffc94d };

    bool isCycle() const noexcept { return end > pos; }
};

} // namespace vesk
