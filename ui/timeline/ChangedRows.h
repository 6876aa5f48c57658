#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vesk
{

class TimelineContext;

/** What a change message of the project repaints of the timeline: only the rows (header and
    lane) of the tracks whose revision rose, while everything else the view shows stayed as
    the last message found it: the rows' places, the view, what lies over the rows. Anything
    else repaints the whole view. */
class ChangedRows
{
public:
    explicit ChangedRows (juce::uint64 latestRevision) : seenRevision (latestRevision) {}

    /** Takes the project's newest revision for this message; false when it is the one the
        last message found, so the message changed something no revision counts (a
        selection, a job, a load). */
    bool takeRevision (juce::uint64 latest);

    /** The rows to repaint for this message, or nothing when the whole view is to be
        repainted: when wholeView, or when anything beside the tracks' revisions changed. */
    juce::RectangleList<int> rowsToRepaint (const TimelineContext& view, bool wholeView);

private:
    struct Surroundings
    {
        std::vector<int> rows;                // id, top, height and whether it has clips, a track after another
        std::vector<double> view;             // zoom, scroll, size, loop, the ruler's settings
        std::vector<juce::uint64> counters;   // markers, cues, ranges and strips
        bool operator== (const Surroundings& o) const { return rows == o.rows && view == o.view && counters == o.counters; }
    };
    static Surroundings surroundings (const TimelineContext& view);

    juce::uint64 seenRevision = 0;   // the newest revision the last message found
    juce::uint64 since = 0;          // the one the message before found
    Surroundings seen;
};

} // namespace vesk
