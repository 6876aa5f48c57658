#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

namespace vesk
{

/** The stored values of one strip in a mixer snapshot. */
struct StripValues
{
    float vol = 0.0f, pan = 0.0f, trim = 0.0f, s0 = -80.0f, s1 = -80.0f, delay = 0.0f;
    bool mute = false, solo = false;
    int out = 0;
};

/** A mixer snapshot: the strip values of every track (by id) and of the seven buses. */
struct Snapshot
{
    int id = 0;
    juce::String name;
    std::map<int, StripValues> strips;
    StripValues master;
    std::array<StripValues, 2> aux;
    std::array<StripValues, 4> groups;
};

} // namespace vesk
