#pragma once

#include "model/AdrCue.h"

#include <vector>

namespace vesk
{

/** Where the play position stands among the cues, as the script reader shows it. */
struct ScriptPosition
{
    bool found = false;          // there is a cue to show (false only without cues)
    int cueIndex = -1;           // index in the list sorted by time
    bool ready = false;          // the in point is within the ready window, or passed
    double progress = 0.0;       // inside the cue, 0..1; 1 after the last cue
    double secondsToIn = 0.0;    // negative once the cue has started
    double secondsToOut = 0.0;
};

/** A copy of the cues sorted by in point; equal in points keep their order. */
std::vector<AdrCue> cuesByTime (const std::vector<AdrCue>& cues);

/** The cue playing or coming next at position: the first cue (sorted) whose out point is
    after it, else the last cue with progress 1. */
ScriptPosition scriptPosition (const std::vector<AdrCue>& sortedCues, juce::int64 position, double sampleRate,
                               double readyWindowSeconds);

} // namespace vesk
