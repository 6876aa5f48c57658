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

    /** The strip values object of the session file, keys in file order. */
    static juce::var toVar (const StripValues&);

    /** Starts from the defaults and takes each key present. Levels are limited to the
        controls' ranges (fader -80..+12 dB, pan -1..+1, trim -24..+24 dB, sends -80..0 dB,
        delay 0..500 ms, output bus 0..4), so a file cannot put a NaN, an infinite gain or
        a bus that does not exist into a strip. */
    static StripValues fromVar (const juce::var&);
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
