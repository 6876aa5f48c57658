/*
 * Copies mixer strip values between the live strips and stored snapshots, and keeps the lists of
 * visibility configurations and view presets. Reading and writing a strip walk the same field
 * table, so whatever a snapshot stores is also recalled. A recall first saves the present values
 * in context.recallUndo, which the undo writes back. Changes to a stored list end in
 * commitViewState, writes to the strips in markModified, and applying a visibility configuration
 * goes through an EditScope.
 */
#include "model/ProjectPresets.h"

#include "model/EditScope.h"
#include "model/StripFields.h"
#include "model/StripVar.h"
#include "model/VarFields.h"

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

// Buses are matched by index and the loops run over the snapshot's arrays, so the session must
// have at least as many aux and group strips.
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
    for (auto& track : current.tracks)
    {
        // Strips are found by track id, so values follow a track that was moved; stored ids with
        // no track left are ignored.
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

int ProjectPresets::storeSnapshot (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Snapshot snapshot;
    // One more than the last id in the list: with 1, 2, 3 stored, removing 2 makes the next id 4,
    // while removing 3 makes it 3 again.
    snapshot.id = context.snapshots.empty() ? 1 : context.snapshots.back().id + 1;
    snapshot.name = name.trim().isNotEmpty() ? name.trim() : "Snapshot " + juce::String (snapshot.id);

    for (auto& track : context.session.tracks)
        snapshot.strips[track.id] = takeValues (*track.live);
    takeBuses (context.session, snapshot);

    context.snapshots.push_back (std::move (snapshot));
    context.frame.commitViewState();
    return context.snapshots.back().id;
}

bool ProjectPresets::recallSnapshot (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto it = std::find_if (context.snapshots.begin(), context.snapshots.end(), [id] (const Snapshot& s) { return s.id == id; });
    if (it == context.snapshots.end())
        return false;

    // Starts from an empty snapshot, so no strips of since-removed tracks linger from an earlier
    // recall. The values must be taken before writeSnapshot overwrites them; after two recalls in
    // a row, the undo returns to the state between them.
    context.recallUndo = Snapshot();
    for (auto& track : context.session.tracks)
        context.recallUndo.strips[track.id] = takeValues (*track.live);
    takeBuses (context.session, context.recallUndo);
    context.recallUndoValid = true;

    writeSnapshot (context.session, *it);
    context.frame.markModified();
    return true;
}

bool ProjectPresets::undoSnapshotRecall()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! context.recallUndoValid)
        return false;

    writeSnapshot (context.session, context.recallUndo);
    // The undo is spent here: a second call returns false until another recall fills recallUndo.
    context.recallUndoValid = false;
    context.frame.markModified();
    return true;
}

// An unknown id removes nothing. A recall of the removed snapshot can still be undone, since
// recallUndo holds its own values.
void ProjectPresets::removeSnapshot (int id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.snapshots.erase (std::remove_if (context.snapshots.begin(), context.snapshots.end(), [id] (const Snapshot& s) { return s.id == id; }),
                     context.snapshots.end());
    context.frame.commitViewState();
}

//==============================================================================
int ProjectPresets::storeVisConfig (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD

    VisConfig config;
    // A blank name is numbered by the list's size: with two stored, the new one becomes
    // "Configurazione 3".
    config.name = name.trim().isNotEmpty() ? name.trim()
                                           : "Configurazione " + juce::String ((int) context.visConfigs.size() + 1);
    for (auto& track : context.session.tracks)
        config.hidden.push_back (track.hidden);

    context.visConfigs.push_back (std::move (config));
    context.frame.commitViewState();
    // The index holds only until an earlier configuration is removed, which shifts the later ones
    // down.
    return (int) context.visConfigs.size() - 1;
}

// Flags go by position: after tracks were moved or inserted, whichever tracks now stand at
// the stored positions take them; tracks beyond the stored count are shown.
void ProjectPresets::applyVisConfig (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) context.visConfigs.size())
        return;

    // Opened after the range check, so a bad index starts no edit.
    EditScope edit (context.frame);
    edit.change();
    const auto& flags = context.visConfigs[(size_t) index].hidden;
    // Flags {true, false} on three tracks hide the first and show the other two.
    for (size_t i = 0; i < context.session.tracks.size(); ++i)
        context.session.tracks[i].hidden = i < flags.size() && flags[i];
}

void ProjectPresets::removeVisConfig (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) context.visConfigs.size())
        return;

    context.visConfigs.erase (context.visConfigs.begin() + index);
    context.frame.commitViewState();
}

void ProjectPresets::addViewPreset (const ViewPreset& preset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.viewPresets.push_back (preset);
    context.frame.commitViewState();
}

void ProjectPresets::removeViewPreset (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index < 0 || index >= (int) context.viewPresets.size())
        return;

    context.viewPresets.erase (context.viewPresets.begin() + index);
    context.frame.commitViewState();
}

//==============================================================================
juce::var ProjectPresets::trackPresetToVar (int trackId) const
{
    const auto* track = context.findTrack (trackId);
    if (track == nullptr)
        return {};

    return stripPresetToVar (track->name, *track->live);
}

int ProjectPresets::applyTrackPreset (const std::vector<int>& trackIds, const juce::var& preset)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isObjectValue (preset))
        return 0;

    int changed = 0;
    // Unknown ids are skipped, and an id listed twice counts twice. The count is of strips
    // written, even where the preset held the same values.
    for (auto id : trackIds)
        if (auto* track = context.findTrack (id))
        {
            applyStripPreset (preset, *track->live);
            ++changed;
        }

    if (changed > 0)
        context.frame.markModified();
    return changed;
}

} // namespace vesk
