#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** Joins a name onto a folder as a name inside it. JUCE's getChildFile, getSiblingFile,
    withFileExtension and getNonexistentChildFile read a name that begins with "~" as a
    home folder ("~", "~/x", "~user/x") or, when no such user exists, as a path relative
    to the working folder: a track, clip or file called "~Voce" would land elsewhere.
    These helpers take such a name literally. A name may also be a relative path ("a/b"),
    as getChildFile reads it. Any thread. */
juce::File childFile (const juce::File& folder, const juce::String& name);

/** The file called name in the folder of file. */
juce::File siblingFile (const juce::File& file, const juce::String& name);

/** file with its extension replaced by extension (with or without its dot; empty drops
    it), as juce::File::withFileExtension gives it for a plain name. */
juce::File withExtension (const juce::File& file, const juce::String& extension);

/** prefix + suffix in folder, or the first free one of juce::File::getNonexistentChildFile's
    numbered names. */
juce::File nonexistentChildFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                 bool putNumbersInBrackets);

} // namespace vesk
