#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::test
{

/** A text passed to TRANS() as string literals, as the program sees it at run time. */
struct TransLiteral
{
    juce::String text;
    juce::String where;   // "file:line"
};

/** The literals passed to TRANS() in C++ source text: adjacent literals are joined (a call
    split over lines), escapes are decoded, raw strings are read as they stand; comments,
    character literals, digit separators and TRANS inside a string are not calls. A call
    whose argument does not start with a literal has nothing to check and is left out. */
std::vector<TransLiteral> transLiteralsIn (const juce::String& source, const juce::String& fileName);

/** The same for every C++ source and header under a folder, skipping ".git" and build
    folders (those holding a CMakeCache.txt). */
std::vector<TransLiteral> transLiteralsUnder (const juce::File& folder);

} // namespace vesk::test
