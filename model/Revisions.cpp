/*
 * Finds which parts of the session changed by comparing it with a copy kept from the last call,
 * and gives each part that differs a new number. note() drives it: tracks go first, through
 * noteChangedTracks when the edits named them and the track set and selection stayed the same,
 * otherwise through a full pass that rebuilds the map of seen tracks. Strips, markers, cues and
 * ranges follow. The numbers come from one shared counter, and a field that no comparison reads
 * can change without a new one.
 */
#include "model/Revisions.h"

#include "model/StripFields.h"

#include <algorithm>

namespace vesk
{

namespace
{
// The fields of a track that show; the live strip and the versions' clips do not.
static_assert (sizeof (Track) == 224, "a new field of Track must be compared in sameTrack");

// Versions count by id and name only. live is compared as a pointer: another strip object is a
// change here, a value set inside the same one is not and is left to the strip counters.
bool sameTrack (const Track& a, const Track& b) noexcept
{
    const auto sameVersionNames = std::equal (a.versions.begin(), a.versions.end(), b.versions.begin(), b.versions.end(),
                                               [] (const TrackVersion& x, const TrackVersion& y) { return x.id == y.id && x.name == y.name; });
    return a.id == b.id && a.group == b.group && sameVersionNames && a.activeVersion == b.activeVersion
        && a.soloLane == b.soloLane && a.frozen == b.frozen && a.locked == b.locked && a.lanes == b.lanes
        && a.reference == b.reference && a.hidden == b.hidden && a.name == b.name && a.colour == b.colour
        && a.icon == b.icon && a.image == b.image && a.live == b.live && sameClips (a.clips, b.clips)
        && samePoints (a.volAuto, b.volAuto) && samePoints (a.panAuto, b.panAuto)
        && samePoints (a.sendAAuto, b.sendAAuto) && samePoints (a.sendBAuto, b.sendBAuto);
}

static_assert (sizeof (Marker) == 40, "a new field of Marker must be compared in sameMarkers");

// Order counts: the same markers in another order are a change. Lists of different length are
// unequal.
bool sameMarkers (const std::vector<Marker>& a, const std::vector<Marker>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const Marker& x, const Marker& y) {
        return x.id == y.id && x.pos == y.pos && x.end == y.end && x.name == y.name && x.colour == y.colour;
    });
}

static_assert (sizeof (AdrCue) == 72, "a new field of AdrCue must be compared in sameCues");

bool sameCues (const std::vector<AdrCue>& a, const std::vector<AdrCue>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const AdrCue& x, const AdrCue& y) {
        return x.id == y.id && x.number == y.number && x.character == y.character && x.scene == y.scene
            && x.reel == y.reel && x.dialogue == y.dialogue && x.notes == y.notes && x.in == y.in
            && x.out == y.out && x.status == y.status && x.activeTake == y.activeTake;
    });
}

// Every value and view row of the strip table, in table order.
std::vector<double> stripValues (const TrackLive& live)
{
    // Which rows are taken depends on the table alone, so two lists made here line up position by
    // position and can be compared whole. Rows of other kinds are left out.
    std::vector<double> values;
    for (auto& f : stripFields)
    {
        if (f.kind == StripField::value)
            values.push_back (f.member.get (live));
        else if (f.kind == StripField::view)
            values.push_back (f.viewMember.get (live.view));
    }
    return values;
}

std::vector<juce::int64> selectedOf (const Track& track, const std::set<juce::int64>& selection)
{
    // Ids come out in the order of the track's clip list, not of the set; selected clips of other
    // tracks are ignored.
    std::vector<juce::int64> ids;
    if (selection.empty())
        return ids;
    for (auto& clip : track.clips)
        if (selection.count (clip.id) > 0)
            ids.push_back (clip.id);
    return ids;
}
} // namespace

juce::uint64 Revisions::track (int trackId) const noexcept
{
    // find, not [], so that asking about an unknown track adds no entry. 0 is free to mean "never
    // seen" because raise() starts at 1.
    const auto found = tracks.find (trackId);
    return found != tracks.end() ? found->second.revision : 0;
}

juce::uint64 Revisions::strip (int stripId) const noexcept
{
    const auto found = strips.find (stripId);
    return found != strips.end() ? found->second.revision : 0;
}

void Revisions::raiseStrip (int stripId)
{
    // Makes the entry if the strip has none. The stored values stay as they were, so for a track's
    // strip the next note() still finds the new values different and raises it again. note() reads
    // only the strips of tracks; any other strip gets its numbers from here alone.
    strips[stripId].revision = raise();
}

void Revisions::noteTrack (SeenTrack& seen, const Track& track, std::vector<juce::int64> selected, bool trackSelected)
{
    // Revision 0 marks an entry just made, so a new track gets a number even if it equals a
    // default Track. The cheap tests come first, since sameTrack walks clips and automation.
    if (seen.revision != 0 && seen.selected == trackSelected && seen.selectedClips == selected && sameTrack (seen.track, track))
        return;

    // Assigned field by field: the lists seen before keep their memory.
    seen.track = track;
    seen.selectedClips = std::move (selected);
    seen.selected = trackSelected;
    seen.revision = raise();
}

bool Revisions::noteChangedTracks (const Sources& sources, const std::set<int>& selectedTracks)
{
    const auto& session = sources.session;
    // Returning false must leave the stored state untouched, as note() then makes the full pass
    // from it.
    if (sources.changedTracks == nullptr || session.tracks.size() != tracks.size()
        || selectedTracks != seenTrackSelection || sources.selectedClips != seenClipSelection)
        return false;

    // With equal counts and distinct ids, finding each id means the same set of tracks. Seen 1, 2,
    // 3 against a session with 1, 2, 4: the counts match, but 4 is unknown, so the full pass runs
    // and drops 3.
    for (auto& track : session.tracks)
        if (tracks.count (track.id) == 0)
            return false;

    // The other tracks and the selection are as the last call saw them.
    const auto& changed = *sources.changedTracks;
    for (auto& track : session.tracks)
        if (std::find (changed.begin(), changed.end(), track.id) != changed.end())
            noteTrack (tracks[track.id], track, selectedOf (track, sources.selectedClips), selectedTracks.count (track.id) > 0);
    return true;
}

void Revisions::note (const Sources& sources)
{
    const auto& session = sources.session;

    // As a set, the order of the selected tracks and any repeats make no difference to the
    // comparison.
    const std::set<int> selectedTracks (sources.selectedTracks.begin(), sources.selectedTracks.end());

    if (! noteChangedTracks (sources, selectedTracks))
    {
        // Built anew so that tracks gone from the session drop out. One that comes back later, by
        // an undo for instance, starts as a new entry and gets a higher number than it had before.
        std::map<int, SeenTrack> now;
        for (auto& track : session.tracks)
        {
            auto seen = tracks.find (track.id);
            auto& kept = now[track.id];
            // Moving the old entry over keeps its revision; noteTrack then raises it only if the
            // track differs.
            if (seen != tracks.end())
                kept = std::move (seen->second);
            noteTrack (kept, track, selectedOf (track, sources.selectedClips), selectedTracks.count (track.id) > 0);
        }
        tracks = std::move (now);
        // Stored only after the full pass: the short one runs only when both selections already
        // equal these.
        seenClipSelection = sources.selectedClips;
        seenTrackSelection = selectedTracks;
    }

    // A track's strip changed outside StripControl (a preset, a snapshot, an undo).
    for (auto& track : session.tracks)
    {
        if (track.live == nullptr)
            continue;
        auto values = stripValues (*track.live);
        auto& seen = strips[track.id];
        // A strip seen for the first time has an empty list here, so it is raised as soon as the
        // table yields values.
        if (seen.values != values)
        {
            seen.values = std::move (values);
            seen.revision = raise();
        }
    }

    if (! sameMarkers (seenMarkers, session.markers))
    {
        seenMarkers = session.markers;
        markerRevision = raise();
    }

    // The cue list and the current cue share one number, so a change to both raises it once.
    if (! sameCues (seenCues, session.adrCues) || seenCurrentCue != sources.currentCue)
    {
        seenCues = session.adrCues;
        seenCurrentCue = sources.currentCue;
        cueRevision = raise();
    }

    const auto& ranges = sources.ranges;
    if (! (ranges == seenRanges))
    {
        seenRanges = ranges;
        rangeRevision = raise();
    }
}

} // namespace vesk
