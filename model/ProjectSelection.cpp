/*
 * Keeps the state of what is selected: tracks, clips, cue, time range and a few editing
 * preferences. The plain setters store what they are given without checking it against the
 * session, so the track queries filter as they read. Track selection rests on three values that
 * work together: the set of ids, the current track, and the anchor from which a range extends.
 */
#include "model/ProjectSelection.h"

#include <algorithm>

namespace vesk
{

// Leaves the set of selected tracks alone; if the new current track is not in it, selectedTrackIds
// ignores the set.
void ProjectSelection::setCurrentTrack (int id) { context.selection.currentTrack = id; }
void ProjectSelection::setCurrentCue (int id) { context.selection.currentCue = id; }
void ProjectSelection::setAdrTargetTrack (int id) { context.selection.adrTargetTrack = id; }
void ProjectSelection::setSelectedClips (std::set<juce::int64> ids) { context.selection.clips = std::move (ids); }

void ProjectSelection::setSelectedTracks (std::set<int> ids) { context.selection.tracks = std::move (ids); }

void ProjectSelection::setClipSelected (juce::int64 id, bool selected)
{
    if (selected)
        context.selection.clips.insert (id);
    else
        context.selection.clips.erase (id);
}

void ProjectSelection::setRange (juce::int64 start, juce::int64 end, int firstTrack, int lastTrack)
{
    context.selection.rangeStart = start;
    context.selection.rangeEnd = end;
    context.selection.rangeFirstTrack = firstTrack;
    context.selection.rangeLastTrack = lastTrack;
}

// -1 stands for no range.
void ProjectSelection::clearRange() { setRange (-1, -1, -1, -1); }

// Lives in the settings and not in the selection; -1 means unset.
void ProjectSelection::setExportRange (juce::int64 in, juce::int64 out)
{
    context.settings.exportIn = in;
    context.settings.exportOut = out;
}

void ProjectSelection::setSnapZero (bool on) { context.selection.snapZero = on; }
void ProjectSelection::setAutoFadeMs (int ms) { context.selection.autoFadeMs = ms; }

void ProjectSelection::setTakeFades (int inMs, int outMs)
{
    context.selection.takeFadeInMs = inMs;
    context.selection.takeFadeOutMs = outMs;
}

void ProjectSelection::setEditMode (int mode) { context.selection.editMode = mode; }

//==============================================================================
std::vector<int> ProjectSelection::selectedTrackIds() const
{
    // The set counts only while it holds the current track. With {2, 5} selected and track 7
    // current, the answer is just 7. Walking the session gives the ids in track order and drops
    // those of tracks that no longer exist.
    std::vector<int> ids;

    if (context.selection.tracks.count (context.selection.currentTrack) != 0)
        for (auto& t : context.session.tracks)
            if (context.selection.tracks.count (t.id) != 0)
                ids.push_back (t.id);

    // The result stays empty only when the current track does not exist either.
    if (ids.empty() && context.findTrack (context.selection.currentTrack) != nullptr)
        ids.push_back (context.selection.currentTrack);

    return ids;
}

bool ProjectSelection::isTrackSelected (int id) const
{
    const auto ids = selectedTrackIds();
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

void ProjectSelection::selectTrack (int id)
{
    context.selection.anchor = id;
    context.selection.currentTrack = id;
    context.selection.tracks = { id };
}

void ProjectSelection::toggleTrackSelection (int id)
{
    // Starts from the effective selection, so a track that was merely current is kept: with only 3
    // current, toggling 5 gives {3, 5}.
    const auto ids = selectedTrackIds();
    context.selection.tracks = std::set<int> (ids.begin(), ids.end());

    // The last selected track cannot be toggled off; it stays selected and current.
    if (context.selection.tracks.count (id) == 0 || context.selection.tracks.size() < 2)
    {
        context.selection.tracks.insert (id);
        context.selection.currentTrack = id;
    }
    else
    {
        context.selection.tracks.erase (id);
        // The current track must remain in the set, so it passes to the lowest remaining id, which
        // need not be the topmost track.
        if (context.selection.currentTrack == id)
            context.selection.currentTrack = *context.selection.tracks.begin();
    }

    context.selection.anchor = id;
}

// Replaces the selection with the tracks between anchor and id, both included, in either
// direction. The anchor stays put, so a further call pivots on the same track.
void ProjectSelection::selectTrackRange (int id)
{
    const int anchor = context.selection.anchor >= 0 ? context.selection.anchor : context.selection.currentTrack;
    const int from = context.trackIndex (anchor);
    const int to = context.trackIndex (id);

    // Without two known ends there is no range; selecting the one track also sets a new anchor.
    if (from < 0 || to < 0)
    {
        selectTrack (id);
        return;
    }

    context.selection.tracks.clear();
    for (int i = std::min (from, to); i <= std::max (from, to); ++i)
        context.selection.tracks.insert (context.session.tracks[(size_t) i].id);

    context.selection.currentTrack = id;
}

} // namespace vesk
