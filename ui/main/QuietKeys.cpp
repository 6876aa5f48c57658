/*
 * Asks the command manager, for Escape and Return alone, which commands hold the key and whether
 * one could run now, and swallows the press just when none could.
 */
#include "ui/main/QuietKeys.h"

namespace vesk
{

bool QuietKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress (juce::KeyPress::escapeKey) && key != juce::KeyPress (juce::KeyPress::returnKey))
        return false;

    auto* mappings = commands.getKeyMappings();
    bool mapped = false;
    for (int i = 0; i < commands.getNumCommands(); ++i)
    {
        const auto id = commands.getCommandForIndex (i)->commandID;
        if (! mappings->containsMapping (id, key))
            continue;
        mapped = true;
        juce::ApplicationCommandInfo info (id);
        if (commands.getTargetForCommand (id, info) != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0)
            return false;
    }
    // Still false when no command holds the key, which then travels on.
    return mapped;
}

} // namespace vesk
