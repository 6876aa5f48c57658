#pragma once

#include "model/RelinkResult.h"
#include "model/Session.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk::relink
{

/** The distinct assets that clips use and that are marked missing, in track order and then
    clip order, each once. */
std::vector<std::shared_ptr<Asset>> missingAssets (const Session& session);

/** Looks through folder and all its sub-folders for files named as the session's missing
    assets (letter case aside; names beginning with "." are skipped) and loads them at
    sampleRate: the first candidate at least as long as the missing asset replaces it, its
    display name kept. A candidate whose header already shows it too short is not decoded.
    Names with only shorter candidates go to tooShort, names with none to notFound. A
    videoName that is not empty is looked up by name too (not loaded); not found, it joins
    notFound. A file whose name is not whole UTF-8 is passed over; a folder whose name is
    not is walked, but a juce::File cannot hold a path through it: a name without a usable
    candidate elsewhere that is found there goes to unreachable with that folder, instead
    of tooShort or notFound (the video's too). Links are followed
    only to what lies inside folder, and each real folder is entered once (a link back to a
    folder above does not make the walk endless, a link to "/" does not leave the folder).
    progress (may be empty) gets the fraction done, and is asked again at every entry of
    the folders, at every candidate and while a candidate decodes; false stops the search:
    the replacements found so far and the video's lookup (in what was indexed) stay in the
    result. Job thread. */
Result findMissing (juce::AudioFormatManager& formats, const Session& session, const juce::File& folder,
                    double sampleRate, const juce::String& videoName, const std::function<bool (double)>& progress);

} // namespace vesk::relink
