#pragma once

#include "model/AdrCue.h"

namespace vesk
{

/** The name of a take file from the session's naming pattern and the cue, made a legal
    file name; "{take}" stays in it for the recording to fill in. */
juce::String takeFileName (const juce::String& pattern, const AdrCue& cue, const juce::String& projectName);

} // namespace vesk
