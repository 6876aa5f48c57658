#pragma once

#include "adr/CueListImport.h"

namespace vesk::test
{

inline juce::File cueListFile (const char* name)
{
    return juce::File (QUILLORY_CUELIST_FIXTURES).getChildFile (name);
}

/** The file's text as the import reads it: JUCE's whole-file reading (BOM dropped, UTF-16 decoded). */
inline juce::String readCueListText (const char* name)
{
    return cueListFile (name).loadFileAsString();
}

inline adr::ImportResult readCueList (const char* name)
{
    return adr::parseCueList (readCueListText (name));
}

} // namespace vesk::test
