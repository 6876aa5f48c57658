#pragma once

#include "media/Asset.h"

#include <map>
#include <memory>

namespace vesk::relink
{

/** What a search for missing media found: each missing asset (by identity) with the newly
    loaded asset that takes its place, the video found, and the names left unfound or
    found only too short. Copied whole from the job thread to the message thread. */
struct Result
{
    std::map<const Asset*, std::shared_ptr<Asset>> replacements;
    juce::File video;
    juce::StringArray notFound;
    juce::StringArray tooShort;
    int relinked = 0;
};

} // namespace vesk::relink
