/*
 * Decides where exports go and what they are called. exportTarget must test delivery before stems,
 * as exportAudio does, since both expect a folder where a mix expects a file. batchExportItems
 * pairs preset options with a target each, and batchSummary words the outcome.
 */
#include "export/ExportTargets.h"

#include "base/ChildFile.h"
#include "base/Plural.h"

namespace vesk
{

juce::String exportBaseName (const juce::File& sessionFile)
{
    // A session without a file yet has no name to borrow, hence the fixed one.
    return sessionFile == juce::File() ? juce::String ("Mixdown") : sessionFile.getFileNameWithoutExtension();
}

juce::File exportTarget (const ExportOptions& options, const juce::String& baseName, const juce::File& chosen)
{
    if (options.delivery)
        return childFile (chosen, baseName + "_consegna");
    if (options.stems)
        return childFile (chosen, baseName + "_stems");
    return withExtension (chosen, options.format);
}

std::vector<BatchExportItem> batchExportItems (const std::vector<int>& indexes, const juce::File& folder,
                                              const juce::String& baseName)
{
    std::vector<BatchExportItem> items;
    for (const int index : indexes)
    {
        BatchExportItem item;
        item.options = exportPresetOptions (index);
        // Cuts the name at the first " (": "Podcast (-16 LUFS, WAV 16 bit)" becomes "Podcast", and
        // with the base name "Spot" the target is "Spot_Podcast.wav". Built from the Italian name,
        // file names do not change with the interface language.
        const auto shortName = exportPresetName (index).upToFirstOccurrenceOf (" (", false, false);
        const auto label = juce::File::createLegalFileName (shortName.trim());
        item.options.presetName = shortName;
        item.shownName = exportPresetShownName (index).upToFirstOccurrenceOf (" (", false, false);
        item.target = item.options.stems || item.options.delivery
                          ? childFile (folder, label)
                          : childFile (folder, baseName + "_" + label + "." + item.options.format);
        items.push_back (std::move (item));
    }
    return items;
}

juce::String batchSummary (const juce::StringArray& created, const juce::StringArray& errors)
{
    auto text = counted (created.size(), TRANS (" file creato."), TRANS (" file creati."));
    for (const auto& error : errors)
        text << "\n" << error;
    return text;
}

} // namespace vesk
