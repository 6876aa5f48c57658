#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** The form of a text that goes with a count: `one` for exactly 1, `many` for any other
    count (0 too: "0 file creati", "0 files created"). Callers pass both forms through
    TRANS(), so each language's catalogue has its own singular and plural. Any thread. */
inline juce::String plural (juce::int64 count, const juce::String& one, const juce::String& many)
{
    return count == 1 ? one : many;
}

/** The count's digits followed by its form: counted (1, " nome cambiato.", " nomi cambiati.")
    reads "1 nome cambiato.". Any thread. */
inline juce::String counted (juce::int64 count, const juce::String& one, const juce::String& many)
{
    return juce::String (count) + plural (count, one, many);
}

} // namespace vesk
