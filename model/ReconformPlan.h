#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::reconform
{

/** What a ReConform does to a session: the stretches of the old cut that survive and
    where they now begin, the stretches that left the cut, and the new material. Every
    position is a sample position at the session rate on the session's timeline
    (seconds less the time-code start, times the rate, rounded). */
struct Plan
{
    /** [oldStart, oldEnd) of the old timeline, now beginning at newStart. */
    struct Piece
    {
        juce::int64 oldStart = 0, oldEnd = 0, newStart = 0;
    };

    /** [start, end): on the old timeline in `removed`, on the new one in `added`. */
    struct Stretch
    {
        juce::int64 start = 0, end = 0;
    };

    std::vector<Piece> pieces;
    std::vector<Stretch> removed;
    std::vector<Stretch> added;
    bool addMarkers = true;
    /** The old cut's covered stretches, merged; `removed` is what of them no piece keeps. */
    std::vector<Stretch> oldCoverage;
};

} // namespace vesk::reconform
