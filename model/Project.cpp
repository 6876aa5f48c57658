/*
 * Runs the edit cycle of the session: it keeps the undo and redo steps, closes edits and hands
 * copies of the session to a listener. Outside a scope an edit goes from pushUndo() through the
 * change to commit(), where endEdit() logs it, repairs the selection, publishes and notifies; an
 * open scope takes both calls over. Undo and redo exchange the session with a step of one stack,
 * put the state they leave on the other, and finish through the same commit(). Publishing and
 * revisions() both read the change log, so a change has to be noted there first.
 */
#include "model/Project.h"

#include "model/EditScope.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace vesk
{

Project::Project (juce::AudioFormatManager& fm, double rate, ProjectLinks l)
    : context (*this, fm, rate, l)
{
    for (int i = 0; i < 4; ++i)
        context.createTrack();

    // front() needs the tracks made just above.
    context.selection.currentTrack = context.session.tracks.front().id;
}

Project::~Project()
{
    context.stopJobs();   // waits for the work of the jobs, which still reads this project
}

//==============================================================================
void Project::setSettings (const SessionSettings& values) { context.settings = values; }

//==============================================================================
void Project::pushUndo()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openEdit != nullptr)
        openEdit->change();
    else
        pushUndoCopy();
}

void Project::pushUndoCopy()
{
    // Made against the newest step: what has not changed since shares that step's copies.
    auto& stack = context.undoStack;
    UndoStep step (context.session, stack.empty() ? nullptr : &stack.back());
    stack.push_back (std::move (step));
    // The step just pushed counts too, so the oldest one drops off the front when the limit is
    // passed.
    if ((int) context.undoStack.size() > ProjectContext::maxUndoLevels)
        context.undoStack.erase (context.undoStack.begin());
    // The redo steps continue from a session that this edit is about to leave behind.
    context.redoStack.clear();
}

void Project::commit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openEdit != nullptr)
    {
        openEdit->commitAtEnd();
        return;
    }

    endEdit (nullptr);
}

void Project::commitTracks (const std::vector<int>& trackIds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openEdit != nullptr)
    {
        openEdit->commitAtEnd();
        return;
    }

    endEdit (&trackIds);
}

// A null trackIds stands for the whole session. The order matters: the change is noted before
// publishCopy(), which passes the log on to build the copy, and the selection is pruned before
// anyone is told of the edit.
void Project::endEdit (const std::vector<int>* trackIds)
{
    context.modified = true;
    ++context.editCount;
    context.changes.note (trackIds);
    pruneSelection (trackIds);
    context.revisionsDue = true;
    publishCopy();
    sendChangeMessage();
}

const Revisions& Project::revisions() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (context.revisionsDue)
    {
        context.revisionsDue = false;
        const auto selectedTracks = selectorPart.selectedTrackIds();
        const auto& chosen = context.selection;
        // Asked before revisionsSeenAt moves up to the present count, so the answer covers what
        // changed since the previous read. The other way round it would cover nothing.
        const auto changed = context.changes.changedSince (context.revisionsSeenAt);
        context.revisionsSeenAt = context.changes.count();
        context.revisionCounters.note ({ context.session, selectedTracks, chosen.clips, chosen.currentCue,
                                         { context.settings.exportIn, context.settings.exportOut, chosen.rangeStart,
                                           chosen.rangeEnd, chosen.rangeFirstTrack, chosen.rangeLastTrack },
                                         changed ? &*changed : nullptr });
    }
    return context.revisionCounters;
}

void Project::markModified()
{
    // Until quietUntil a change leaves the modified flag and the edit count alone, but it is still
    // logged and announced below.
    if (juce::Time::getMillisecondCounterHiRes() > context.quietUntil)
    {
        context.modified = true;
        ++context.editCount;
    }
    context.changes.note (nullptr);
    context.revisionsDue = true;
    sendChangeMessage();
}

void Project::raiseStripRevision (int stripId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    context.revisionCounters.raiseStrip (stripId);
}

void Project::commitViewState()
{
    // Unlike markModified(), this ignores the quiet period.
    context.modified = true;
    ++context.editCount;
    context.changes.note (nullptr);
    context.revisionsDue = true;
    sendChangeMessage();
}

// Lock, hide and collapse flags are view state: undo and redo keep their present values.
struct Project::ViewState
{
    std::map<int, std::pair<bool, bool>> tracks;   // id -> locked, hidden
    std::map<int, bool> groups;                    // id -> collapsed
};

// The flags are kept by id, so they find their track or group again when undo changes its index.
Project::ViewState Project::captureViewState() const
{
    ViewState state;
    for (auto& t : context.session.tracks)
        state.tracks[t.id] = { t.locked, t.hidden };
    for (auto& g : context.session.trackGroups)
        state.groups[g.id] = g.collapsed;
    return state;
}

void Project::restoreViewState (const ViewState& state)
{
    for (auto& t : context.session.tracks)
    {
        auto it = state.tracks.find (t.id);
        // A track that was not there at the capture, such as a deleted one that undo brings back,
        // keeps the flags stored in the step.
        if (it != state.tracks.end())
            std::tie (t.locked, t.hidden) = it->second;
    }
    for (auto& g : context.session.trackGroups)
    {
        auto it = state.groups.find (g.id);
        if (it != state.groups.end())
            g.collapsed = it->second;
    }
}

void Project::undo()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (context.undoStack.empty())
        return;

    const auto view = captureViewState();
    const auto& step = context.undoStack.back();
    // Records the present session before restore() overwrites it. `step` refers into the undo
    // stack, so pop_back() has to wait until both uses of it are over.
    UndoStep left (context.session, &step);
    step.restore (context.session, left);
    context.redoStack.push_back (std::move (left));
    context.undoStack.pop_back();
    // `left` has been moved from by now, so the modes are noted on the step in its new place on
    // the redo stack.
    swapAutoModes (context.redoStack.back());
    restoreViewState (view);
    commit();
}

void Project::withdrawLastStep()
{
    if (context.undoStack.empty())
        return;

    undo();
    // undo() has just put the withdrawn state on the redo stack, and this removes it.
    context.redoStack.clear();
}

void Project::redo()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (context.redoStack.empty())
        return;

    const auto view = captureViewState();
    const auto& step = context.redoStack.back();
    UndoStep left (context.session, &step);
    step.restore (context.session, left);
    context.undoStack.push_back (std::move (left));
    context.redoStack.pop_back();
    swapAutoModes (context.undoStack.back());
    restoreViewState (view);
    commit();
}

// Works as an exchange, so that the opposite command can reverse it. If the session's list holds
// mode 2 for track 5 and the track is now in mode 0, `left` notes 0 and the track goes to 2. Ids
// without a track are skipped, and the list is emptied so that its modes are applied once.
void Project::swapAutoModes (UndoStep& left)
{
    for (const auto& [trackId, mode] : context.session.autoModesToRestore)
        if (auto* track = findTrack (trackId))
        {
            left.autoModesToRestore.emplace_back (trackId, track->live->autoMode.load());
            track->live->autoMode.store (mode);
        }
    context.session.autoModesToRestore.clear();
}

void Project::pruneSelection() { pruneSelection (nullptr); }

void Project::pruneSelection (const std::vector<int>* trackIds)
{
    auto& selected = context.selection.clips;
    std::set<juce::int64> present;

    // The selected clips are looked for on the tracks named first: when all are there,
    // no other track is read.
    if (trackIds != nullptr && ! selected.empty())
        for (auto id : *trackIds)
            if (const auto* track = findTrack (id))
                for (auto& c : track->clips)
                    if (selected.count (c.id) != 0)
                        present.insert (c.id);

    // Comparing the sizes shows whether the quick pass found everything. With clips 7 and 9
    // selected and only 7 on the named tracks, 1 differs from 2 and all tracks are searched, so 9
    // is dropped only if it is nowhere. An empty selection gives 0 and 0 and costs no search.
    if (present.size() != selected.size())
    {
        present.clear();
        for (auto& t : context.session.tracks)
            for (auto& c : t.clips)
                if (selected.count (c.id) != 0)
                    present.insert (c.id);
    }
    selected.swap (present);

    // A current track that has gone gives way to the first track; with no tracks left the old id
    // stays.
    if (findTrack (context.selection.currentTrack) == nullptr && ! context.session.tracks.empty())
        context.selection.currentTrack = context.session.tracks.front().id;
}

void Project::publish()
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.changes.note (nullptr);
    publishCopy();
}

void Project::publishCopy()
{
    if (context.links.listener == nullptr)
        return;

    // Set before the copy is taken, so that the published session carries the project's rate.
    context.session.sampleRate = context.sampleRate;

    auto copy = context.published.next (context.session, context.changes);
    context.links.listener->sessionPublished (std::shared_ptr<const Session> (std::move (copy)));
}

void Project::newSession (bool withTrack)
{
    JUCE_ASSERT_MESSAGE_THREAD

    context.session = Session();
    context.advanceGeneration();
    context.missingVideoPath.clear();
    context.missingVideoOffset = 0.0;
    context.nextMarkerId = 1;
    context.nextCueId = 1;
    context.undoStack.clear();
    context.redoStack.clear();
    context.published.clear();   // the old session's audio goes with its copies
    context.selection.clips.clear();
    // Has to come before createTrack() below, so that ids start again from 1.
    context.nextTrackId = 1;
    context.selection.rangeStart = context.selection.rangeEnd = -1;
    context.selection.rangeFirstTrack = context.selection.rangeLastTrack = -1;

    if (withTrack)
        context.createTrack();

    context.selection.currentTrack = context.session.tracks.empty() ? -1 : context.session.tracks.front().id;
    storedSettings().adrNaming = SessionSettings::defaultNaming;
    storedSettings().notes.clear();

    // What names the old session's tracks and positions goes with it: the new tracks
    // reuse ids from 1. A template adds its own afterwards.
    storedSettings().exportIn = storedSettings().exportOut = -1;
    storedSettings().directorMix = false;
    context.snapshots.clear();
    context.recallUndo = {};
    context.recallUndoValid = false;
    context.visConfigs.clear();
    context.viewPresets.clear();
    context.currentFile = juce::File();
    context.revisionsDue = true;
    // publish() and not commit(), which would set the modified flag, count an edit and send its
    // own message.
    publish();
    context.modified = false;
    sendChangeMessage();
}

//==============================================================================
int Project::trackIndex (int id) const { return context.trackIndex (id); }
const Track* Project::findTrack (int id) const { return context.findTrack (id); }
const Clip* Project::findClip (juce::int64 id, int* trackIndexOut) const { return context.findClip (id, trackIndexOut); }
const TrackGroup* Project::findGroup (int id) const { return context.findGroup (id); }

// The end is exclusive, the first sample after the last clip, and 0 for a session without clips.
// Muted clips and hidden tracks count as well.
juce::int64 Project::contentEndSample() const
{
    juce::int64 end = 0;
    for (auto& t : context.session.tracks)
        for (auto& c : t.clips)
            end = std::max (end, c.start + c.length);
    return end;
}

bool Project::hasMissingMedia() const
{
    // A video counts as missing while its path is remembered and no video is loaded.
    if (context.missingVideoPath.isNotEmpty() && context.session.video == nullptr)
        return true;

    for (auto& t : context.session.tracks)
        for (auto& c : t.clips)
            if (c.asset != nullptr && c.asset->missing)
                return true;

    return false;
}

double Project::frameRate() const
{
    return timecodeFormat().fps;
}

} // namespace vesk
