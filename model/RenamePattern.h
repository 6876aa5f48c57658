#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** One clip, track or marker as the batch rename sees it. */
struct RenameItem
{
    int n = 0;
    int digits = 1;
    juce::String name;
    juce::String track;
    juce::String character;
    int cue = 0;
};

/** The longest name a pattern makes, in characters. */
constexpr int maxRenamedLength = 4096;

/** The pattern with "{nome}", "{traccia}", "{personaggio}", "{cue}" and "{n}" filled in
    from the item (what a field brings in is not read as a field again); find is replaced
    by replace (ignoring case) in the name first. A result longer than maxRenamedLength
    characters is cut there and shortened (may be null) is set. Work grows with the
    pattern and the result, never with their product. */
juce::String expandRenamePattern (const juce::String& pattern, const RenameItem& item, const juce::String& find,
                                  const juce::String& replace, bool* shortened = nullptr);

} // namespace vesk
