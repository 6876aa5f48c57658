#pragma once

#include "export/ExportOptions.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** The base name of export files: the session file's name without extension, or
    "Mixdown" for a session never saved. */
juce::String exportBaseName (const juce::File& sessionFile);

/** Where an export with options goes once the user has chosen: for stems or a delivery
    package the chosen folder's child baseName + "_stems" / "_consegna", for a mix the
    chosen file with the format's extension. */
juce::File exportTarget (const ExportOptions& options, const juce::String& baseName, const juce::File& chosen);

/** One preset's work in a batch: its options and target (a file for a mix, a folder for
    stems or a delivery package), and the preset's short name as the interface shows it. */
struct BatchExportItem
{
    ExportOptions options;
    juce::File target;
    juce::String shownName;
};

/** The items of the preset indexes in folder: each preset's options named by its short
    name (its stored name up to " ("), the target named by that made a legal file name: the
    folder's child of that name for stems and delivery presets, else
    baseName + "_" + name + "." + format. The shown name is the short name of the name
    the interface shows. */
std::vector<BatchExportItem> batchExportItems (const std::vector<int>& indexes, const juce::File& folder,
                                              const juce::String& baseName);

/** The batch summary: the number of files + " file creati." and a line per error. */
juce::String batchSummary (const juce::StringArray& created, const juce::StringArray& errors);

} // namespace vesk
