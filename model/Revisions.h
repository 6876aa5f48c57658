#pragma once

#include "model/Session.h"

#include <map>
#include <set>

namespace vesk
{

/** Counters that rise when a part of the session changes, so that a view can tell what
    to paint again by comparing numbers instead of the session. The project calls note()
    after the edits that ended since the last read (commit, commitViewState, a new or
    loaded session); it compares the session with what the last call saw. Every raise
    takes a number no counter had before.

    Message thread only. */
class Revisions
{
public:
    /** A track's clips, automation, header fields (name, colour, flags, picture, group,
        lanes), which of its clips are selected and whether it is. 0 for a track never seen. */
    juce::uint64 track (int trackId) const noexcept;
    /** The markers. */
    juce::uint64 markers() const noexcept { return markerRevision; }
    /** The ZEV cues and the current cue. */
    juce::uint64 cues() const noexcept { return cueRevision; }
    /** The export range and the range selection. */
    juce::uint64 ranges() const noexcept { return rangeRevision; }
    /** A strip's values (its fields in the strip table, model/StripFields.h): raised by
        raiseStrip, and by note() when a track's strip holds other values than it saw.
        0 for a strip never raised. */
    juce::uint64 strip (int stripId) const noexcept;
    /** Raises the counter of a strip whose values were just set. */
    void raiseStrip (int stripId);
    /** The newest number any counter took. */
    juce::uint64 latest() const noexcept { return counter; }

    /** The export range and the range selection (-1: none). */
    struct Ranges
    {
        juce::int64 exportIn = -1, exportOut = -1, rangeStart = -1, rangeEnd = -1;
        int rangeFirstTrack = -1, rangeLastTrack = -1;
        bool operator== (const Ranges& o) const noexcept
        {
            return exportIn == o.exportIn && exportOut == o.exportOut && rangeStart == o.rangeStart && rangeEnd == o.rangeEnd
                   && rangeFirstTrack == o.rangeFirstTrack && rangeLastTrack == o.rangeLastTrack;
        }
    };

    /** What the counters are raised on: the session, what is selected, the current cue
        and the ranges. */
    struct Sources
    {
        const Session& session;
        const std::vector<int>& selectedTracks;
        const std::set<juce::int64>& selectedClips;
        int currentCue = 0;
        Ranges ranges;
        /** The ids of the tracks changed since the last call, when the edits named them
            (model/ProjectContext.h); nullptr when any may have changed. */
        const std::vector<int>* changedTracks = nullptr;
    };

    /** Raises the counter of each part that differs from what the last call saw. */
    void note (const Sources& now);

private:
    struct SeenTrack
    {
        Track track;
        std::vector<juce::int64> selectedClips;
        bool selected = false;
        juce::uint64 revision = 0;
    };

    struct SeenStrip
    {
        std::vector<double> values;
        juce::uint64 revision = 0;
    };

    juce::uint64 raise() noexcept { return ++counter; }

    /** Compares the session's tracks with those seen; true when it could do so reading
        only the changed tracks (the same tracks and selection as the last call). */
    bool noteChangedTracks (const Sources& now, const std::set<int>& selectedTracks);
    void noteTrack (SeenTrack& seen, const Track& track, std::vector<juce::int64> selected, bool trackSelected);

    std::map<int, SeenTrack> tracks;
    std::set<juce::int64> seenClipSelection;
    std::set<int> seenTrackSelection;
    std::map<int, SeenStrip> strips;
    std::vector<Marker> seenMarkers;
    std::vector<AdrCue> seenCues;
    int seenCurrentCue = 0;
    Ranges seenRanges;
    juce::uint64 counter = 0, markerRevision = 0, cueRevision = 0, rangeRevision = 0;
};

} // namespace vesk
