#pragma once

#include "media/Asset.h"

#include <map>
#include <memory>
#include <vector>

namespace vesk::relink
{

/** A missing file's name found only below a folder whose name is not valid text (not whole
    UTF-8): no path the session can hold reaches it until that folder is renamed. */
struct UnreachableFile
{
    juce::String name;
    juce::String folder;   // its full path as shown, each byte that is not text as "?"
};

/** What a search for missing media found: each missing asset (by identity) with the newly
    loaded asset that takes its place, the video found, the names left unfound or found
    only too short, and those found only where they cannot be linked. Copied whole from
    the job thread to the message thread. */
struct Result
{
    std::map<const Asset*, std::shared_ptr<Asset>> replacements;
    juce::File video;
    juce::StringArray notFound;
    juce::StringArray tooShort;
    std::vector<UnreachableFile> unreachable;
    int relinked = 0;
};

} // namespace vesk::relink
