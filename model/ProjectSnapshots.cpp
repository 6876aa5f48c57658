/*
 * Stores the mixer strips' values as snapshots and writes them back. takeValues and writeValues
 * walk the same table, snapshotStripFields, so a field listed there is both stored and recalled. A
 * recall first keeps the present values in context.recallUndo, from which undoSnapshotRecall
 * restores them. Mutes and solos of the tracks are also queried and cleared here, directly on the
 * live strips.
 */
#include "model/Project.h"

#include "model/StripFields.h"

#include <algorithm>

namespace vesk
{

namespace
{
StripValues takeValues (const TrackLive& strip)
{
    StripValues v;
    for (auto* f : snapshotStripFields())
        f->snapshotMember.set (v, f->member.get (strip));
    return v;
}

// One atomic store a value: the audio thread may see part of a recall for one block.
void writeValues (TrackLive& strip, const StripValues& v)
{
    for (auto* f : snapshotStripFields())
        f->member.set (strip, f->snapshotMember.get (v));
}

// The loops run to the snapshot's sizes, so the session must have at least as many aux and group
// strips.
void takeBuses (const Session& current, Snapshot& snapshot)
{
    snapshot.master = takeValues (*current.master);
    for (size_t i = 0; i < snapshot.aux.size(); ++i)
        snapshot.aux[i] = takeValues (*current.aux[i]);
    for (size_t i = 0; i < snapshot.groups.size(); ++i)
        snapshot.groups[i] = takeValues (*current.groups[i]);
}

// Tracks the snapshot does not know (added after it was taken) keep their values.
void writeSnapshot (Session& current, const Snapshot& snapshot)
{
    // Strips are matched by track id, so a new track order does no harm, and stored values of
    // tracks deleted since are ignored.
    for (auto& track : current.tracks)
    {
        auto it = snapshot.strips.find (track.id);
        if (it != snapshot.strips.end())
            writeValues (*track.live, it->second);
    }

    writeValues (*current.master, snapshot.master);
    for (size_t i = 0; i < snapshot.aux.size(); ++i)
        writeValues (*current.aux[i], snapshot.aux[i]);
    for (size_t i = 0; i < snapshot.groups.size(); ++i)
        writeValues (*current.groups[i], snapshot.groups[i]);
}
} // namespace

int Project::storeSnapshot (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Snapshot snapshot;
    // New snapshots go to the back with the last id plus one: after 1, 2 and 5 comes 6. Removing
    // the last one lets its number be given out again.
    snapshot.id = context.snapshots.empty() ? 1 : context.snapshots.back().id + 1;
    // A blank name becomes one made from the id, such as "Snapshot 6".
    snapshot.name = name.trim().isNotEmpty() ? name.trim() : "Snapshot " + juce::String (snapshot.id);

    for (auto& track : context.session.tracks)
        snapshot.strips[track.id] = takeValues (*track.live);
    takeBuses (context.session, snapshot);

    context.snapshots.push_back (std::move (snapshot));
    commitViewState();
    return context.snapshots.back().id;
}

bool Project::recallSnapshot (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto it = std::find_if (context.snapshots.begin(), context.snapshots.end(), [id] (const Snapshot& s) { return s.id == id; });
    if (it == context.snapshots.end())
        return false;

    // The present values must be taken before writeSnapshot overwrites them. There is one level
    // only: a second recall replaces them with the state the first one left. An unknown id has
    // returned by now and leaves the earlier undo state usable.
    context.recallUndo = Snapshot();
    for (auto& track : context.session.tracks)
        context.recallUndo.strips[track.id] = takeValues (*track.live);
    takeBuses (context.session, context.recallUndo);
    context.recallUndoValid = true;

    writeSnapshot (context.session, *it);
    markModified();
    return true;
}

bool Project::undoSnapshotRecall()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! context.recallUndoValid)
        return false;

    writeSnapshot (context.session, context.recallUndo);
    // Good for one use: a second call returns false until the next recall.
    context.recallUndoValid = false;
    markModified();
    return true;
}

// context.recallUndo holds its own values, so a recall can still be undone after its snapshot is
// removed.
void Project::removeSnapshot (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.snapshots.erase (std::remove_if (context.snapshots.begin(), context.snapshots.end(), [id] (const Snapshot& s) { return s.id == id; }),
                     context.snapshots.end());
    commitViewState();
}

//==============================================================================
bool Project::anyMute() const
{
    // False for a session without tracks. Aux, group and master strips are not looked at.
    return std::any_of (context.session.tracks.begin(), context.session.tracks.end(), [] (const Track& t) { return t.live->mute.load(); });
}

bool Project::anySolo() const
{
    return std::any_of (context.session.tracks.begin(), context.session.tracks.end(), [] (const Track& t) { return t.live->solo.load(); });
}

// Clears the tracks' flags, hidden and locked tracks included, and leaves aux, group and master
// strips alone. No EditScope is opened here.
void Project::clearMutes()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.live->mute.store (false);
    markModified();
}

void Project::clearSolos()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& track : context.session.tracks)
        track.live->solo.store (false);
    markModified();
}

} // namespace vesk
