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

/** The pattern with "{nome}", "{traccia}", "{personaggio}", "{cue}" and "{n}" filled in
    from the item; find is replaced by replace (ignoring case) in the name first. */
juce::String expandRenamePattern (const juce::String& pattern, const RenameItem& item,
                                  const juce::String& find, const juce::String& replace);

} // namespace vesk
