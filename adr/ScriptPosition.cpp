/*
 * Picks the cue to show at a play position: cuesByTime puts the cues in time order, and
 * scriptPosition relies on that order to take the first one not yet over.
 */
#include "adr/ScriptPosition.h"

#include <algorithm>

namespace vesk
{

std::vector<AdrCue> cuesByTime (const std::vector<AdrCue>& cues)
{
    auto sorted = cues;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const AdrCue& a, const AdrCue& b) { return a.in < b.in; });
    return sorted;
}

ScriptPosition scriptPosition (const std::vector<AdrCue>& sortedCues, juce::int64 position, double sampleRate,
                               double readyWindowSeconds)
{
    ScriptPosition result;
    for (size_t i = 0; i < sortedCues.size(); ++i)
    {
        const auto& cue = sortedCues[i];
        // An out point equal to position counts as over, so back-to-back cues switch exactly on
        // the boundary.
        if (position >= cue.out)
            continue;

        result.found = true;
        result.cueIndex = (int) i;
        result.secondsToOut = (double) (cue.out - position) / sampleRate;
        result.secondsToIn = (double) (cue.in - position) / sampleRate;
        // Once the cue has started secondsToIn is negative, so a window of 0 also gives ready.
        result.ready = readyWindowSeconds >= result.secondsToIn;
        // With in 1000, out 3000 and position 1500 this is 500 / 2000 = 0.25. Before the in point
        // the quotient is negative and clamps to 0; the minimum of 1 avoids dividing by zero for a
        // cue without length.
        result.progress = juce::jlimit (0.0, 1.0, (double) (position - cue.in) / (double) std::max<juce::int64> (cue.out - cue.in, 1));
        return result;
    }

    // Past the last out point the last cue stays shown, with ready false and both times left at 0.
    if (! sortedCues.empty())
    {
        result.found = true;
        result.cueIndex = (int) sortedCues.size() - 1;
        result.progress = 1.0;
    }
    return result;
}

} // namespace vesk
