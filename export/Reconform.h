#pragma once

#include "export/ReconformEdl.h"
#include "model/Project.h"
#include "model/ReconformPlan.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk::reconform
{

/** Half a millisecond: the tolerance of every comparison of record times. */
constexpr double eps = 5.0e-4;

/** The material that played from oldStart to oldEnd in the old cut plays from newStart on
    in the new cut (same length). Record time-code seconds. */
struct Piece
{
    double oldStart = 0.0, oldEnd = 0.0, newStart = 0.0;
};

/** [start, end) in record time-code seconds. */
struct Span
{
    double start = 0.0, end = 0.0;
};

/** Where the old cut's material went in the new cut. */
struct Match
{
    std::vector<Piece> pieces;      // by oldStart, not overlapping in old time
    std::vector<Span> oldCoverage;  // the old cut's record time, merged
    std::vector<Span> removed;      // old coverage no piece keeps: dropped from the cut
    std::vector<Span> added;        // new coverage no piece fills: new material, no audio
    juce::StringArray warnings;
    bool tooManyOverlaps = false;
};

/** Compares the old and the new edit list by reel, clip name and source range. Material
    used twice in the new cut follows its first use there. Events are found through an index
    by reel and source time, so the work grows with the events and the overlaps between them;
    lists whose overlaps pass maxOverlaps give no pieces and tooManyOverlaps. Any thread. */
Match match (const Edl& oldCut, const Edl& newCut);

/** More pairs of overlapping old and new events than this are not compared. */
inline constexpr juce::int64 maxOverlaps = 20000000;

/** The match in session samples: each time less the time-code start, times the rate,
    rounded half away from zero. */
Plan toPlan (const Match& m, double timecodeStartSeconds, double sampleRate, bool addMarkers);

/** The summary of a match and of what applying it did (or would do). */
juce::String report (const Match& m, const ProjectTimeEdits::ReconformStats& result);

/** What reading and matching the two lists gave: the text so far, and whether the match
    may be applied (both lists read whole, every record time inside the session, material
    in common). */
struct Prepared
{
    juce::String text;
    Match match;
    bool usable = false;
};

/** Reads both lists and matches them. A list that cannot be read, has a line it cannot
    read or a record time outside the session (before timecodeStartSeconds or 48 hours
    beyond it) is refused with its line numbers. Any thread. */
Prepared prepare (const juce::File& oldEdl, const juce::File& newEdl, int timecodeFormat, double timecodeStartSeconds);

/** The rest of the run on a prepared match: the safety version, the plan applied (or only
    counted) and the report. Message thread. */
juce::String finish (Project& project, const Prepared& prepared, bool addMarkers, bool saveVersionFirst, bool apply);

/** The whole run behind a preview and an apply: reads the two lists, matches them, with
    apply and saveVersionFirst keeps a safety version of a saved session, applies (or only
    counts) and returns the text the ReConform window shows. Every failure ends as that
    text; with apply false, or when the safety version fails, the session is unchanged.
    Message thread. */
juce::String run (Project& project, const juce::File& oldEdl, const juce::File& newEdl,
                  bool addMarkers, bool saveVersionFirst, bool apply);

} // namespace vesk::reconform
