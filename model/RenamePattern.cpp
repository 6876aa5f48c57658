#include "model/RenamePattern.h"

namespace vesk
{

juce::String expandRenamePattern (const juce::String& pattern, const RenameItem& item,
                                  const juce::String& find, const juce::String& replace)
{
    auto base = item.name;
    if (find.isNotEmpty())
        base = base.replace (find, replace, true);

    // The English interface names the fields in English; both spellings work in either.
    return pattern.replace ("{nome}", base)
        .replace ("{name}", base)
        .replace ("{traccia}", item.track)
        .replace ("{track}", item.track)
        .replace ("{personaggio}", item.character)
        .replace ("{character}", item.character)
        .replace ("{cue}", juce::String (item.cue))
        .replace ("{n}", juce::String (item.n).paddedLeft ('0', item.digits));
}

} // namespace vesk
