/*
 * Every helper ends in a JUCE child lookup on a name that literal() has prefixed with "./" if it
 * starts with "~". withExtension builds the new name and goes through siblingFile and childFile,
 * so its result gets the same treatment.
 */
#include "base/ChildFile.h"

namespace vesk
{

namespace
{
// "./" keeps getChildFile from reading the name as a home folder; it drops the "./" itself.
juce::String literal (const juce::String& name)
{
    return name.startsWithChar ('~') ? "./" + name : name;
}
} // namespace

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (literal (name));
}

juce::File siblingFile (const juce::File& file, const juce::String& name)
{
    return childFile (file.getParentDirectory(), name);
}

juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    if (file == juce::File())
        return {};

    auto name = file.getFileName();
    // Only the last dot counts: "take.1.wav" with "mid" is cut to "take.1" and becomes
    // "take.1.mid".
    if (const auto dot = name.lastIndexOfChar ('.'); dot >= 0)
        name = name.substring (0, dot);
    if (extension.isNotEmpty() && ! extension.startsWithChar ('.'))
        name << '.';
    return siblingFile (file, name + extension);
}

juce::File nonexistentChildFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                 bool putNumbersInBrackets)
{
    return folder.getNonexistentChildFile (literal (prefix), suffix, putNumbersInBrackets);
}

} // namespace vesk
