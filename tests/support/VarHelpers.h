#pragma once

#include <juce_core/juce_core.h>

namespace vesk::test
{

inline juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

/** The property names of a JSON object, in their order. */
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

} // namespace vesk::test
