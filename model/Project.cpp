#include "model/Project.h"

#include "model/EditScope.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace vesk
{

Project::Project (juce::AudioFormatManager& fm, double rate, ProjectLinks l)
    : formatManager (fm), sampleRate (rate), links (l),
      jobs (std::make_unique<JobLauncher> ([this] { return JobStamp { generation, sampleRate }; }))
{
    current.sampleRate = rate;

    for (int i = 0; i < 4; ++i)
        createTrack();

    chosen.currentTrack = current.tracks.front().id;
}

Project::~Project()
{
    alive->store (false);
    jobs.reset();   // waits for the work of the jobs, which still reads this project
}

//==============================================================================
void Project::setCurrentTrack (int id) { chosen.currentTrack = id; }
void Project::setCurrentCue (int id) { chosen.currentCue = id; }
void Project::setAdrTargetTrack (int id) { chosen.adrTargetTrack = id; }
void Project::setSelectedClips (std::set<juce::int64> ids) { chosen.clips = std::move (ids); }

void Project::setSelectedTracks (std::set<int> ids) { chosen.tracks = std::move (ids); }

void Project::setClipSelected (juce::int64 id, bool selected)
{
    if (selected)
        chosen.clips.insert (id);
    else
        chosen.clips.erase (id);
}

void Project::setRange (juce::int64 start, juce::int64 end, int firstTrack, int lastTrack)
{
    chosen.rangeStart = start;
    chosen.rangeEnd = end;
    chosen.rangeFirstTrack = firstTrack;
    chosen.rangeLastTrack = lastTrack;
}

void Project::clearRange() { setRange (-1, -1, -1, -1); }

void Project::setExportRange (juce::int64 in, juce::int64 out)
{
    storedSettings().exportIn = in;
    storedSettings().exportOut = out;
}

void Project::setSettings (const SessionSettings& values) { static_cast<SessionSettings&> (*this) = values; }
void Project::setSnapZero (bool on) { chosen.snapZero = on; }
void Project::setAutoFadeMs (int ms) { chosen.autoFadeMs = ms; }

void Project::setTakeFades (int inMs, int outMs)
{
    chosen.takeFadeInMs = inMs;
    chosen.takeFadeOutMs = outMs;
}

void Project::setEditMode (int mode) { chosen.editMode = mode; }

void Project::endAutomationWrite() { autoWriteTrack = -1; }

void Project::markRestoredFrom (const juce::File& file)
{
    currentFile = file;
    modified = true;
    sendChangeMessage();
}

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
    undoStack.push_back (current);
    if ((int) undoStack.size() > maxUndoLevels)
        undoStack.erase (undoStack.begin());
    redoStack.clear();
}

void Project::commit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (openEdit != nullptr)
    {
        openEdit->commitAtEnd();
        return;
    }

    modified = true;
    ++editCount;
    pruneSelection();
    revisionsDue = true;
    publish();
    sendChangeMessage();
}

const Revisions& Project::revisions() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (revisionsDue)
    {
        revisionsDue = false;
        const auto selectedTracks = selectedTrackIds();
        revisionCounters.note ({ current, selectedTracks, chosen.clips, chosen.currentCue,
                                 { exportIn, exportOut, chosen.rangeStart, chosen.rangeEnd, chosen.rangeFirstTrack, chosen.rangeLastTrack } });
    }
    return revisionCounters;
}

void Project::markModified()
{
    if (juce::Time::getMillisecondCounterHiRes() > quietUntil)
    {
        modified = true;
        ++editCount;
    }
    revisionsDue = true;
    sendChangeMessage();
}

void Project::raiseStripRevision (int stripId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    revisionCounters.raiseStrip (stripId);
}

void Project::commitViewState()
{
    modified = true;
    ++editCount;
    revisionsDue = true;
    sendChangeMessage();
}

// Lock, hide and collapse flags are view state: undo and redo keep their present values.
struct Project::ViewState
{
    std::map<int, std::pair<bool, bool>> tracks;   // id -> locked, hidden
    std::map<int, bool> groups;                    // id -> collapsed
};

Project::ViewState Project::captureViewState() const
{
    ViewState state;
    for (auto& t : current.tracks)
        state.tracks[t.id] = { t.locked, t.hidden };
    for (auto& g : current.trackGroups)
        state.groups[g.id] = g.collapsed;
    return state;
}

void Project::restoreViewState (const ViewState& state)
{
    for (auto& t : current.tracks)
    {
        auto it = state.tracks.find (t.id);
        if (it != state.tracks.end())
            std::tie (t.locked, t.hidden) = it->second;
    }
    for (auto& g : current.trackGroups)
    {
        auto it = state.groups.find (g.id);
        if (it != state.groups.end())
            g.collapsed = it->second;
    }
}

void Project::undo()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (undoStack.empty())
        return;

    const auto view = captureViewState();
    redoStack.push_back (current);
    current = std::move (undoStack.back());
    undoStack.pop_back();
    swapAutoModes (redoStack.back());
    restoreViewState (view);
    commit();
}

void Project::withdrawLastStep()
{
    if (undoStack.empty())
        return;

    undo();
    redoStack.clear();
}

void Project::redo()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (redoStack.empty())
        return;

    const auto view = captureViewState();
    undoStack.push_back (current);
    current = std::move (redoStack.back());
    redoStack.pop_back();
    swapAutoModes (undoStack.back());
    restoreViewState (view);
    commit();
}

void Project::keepAutoModeForUndo (int trackId, int mode)
{
    jassert (! undoStack.empty());
    if (undoStack.empty())
        return;

    // The first note of a track in one step holds the mode from before the step.
    auto& noted = undoStack.back().autoModesToRestore;
    if (std::none_of (noted.begin(), noted.end(), [trackId] (const auto& m) { return m.first == trackId; }))
        noted.emplace_back (trackId, mode);
}

void Project::swapAutoModes (Session& left)
{
    for (const auto& [trackId, mode] : current.autoModesToRestore)
        if (auto* track = findTrack (trackId))
        {
            left.autoModesToRestore.emplace_back (trackId, track->live->autoMode.load());
            track->live->autoMode.store (mode);
        }
    current.autoModesToRestore.clear();
}

void Project::pruneSelection()
{
    std::set<juce::int64> present;
    for (auto& t : current.tracks)
        for (auto& c : t.clips)
            if (chosen.clips.count (c.id) != 0)
                present.insert (c.id);
    chosen.clips.swap (present);

    if (findTrack (chosen.currentTrack) == nullptr && ! current.tracks.empty())
        chosen.currentTrack = current.tracks.front().id;
}

void Project::publish()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (links.listener == nullptr)
        return;

    current.sampleRate = sampleRate;

    // The engine lets a copy go on the message thread one or two publishes later; a copy
    // held by nobody but this list can be rewritten in place with only what changed.
    std::shared_ptr<Session> copy;
    for (auto it = recentCopies.begin(); it != recentCopies.end(); ++it)
    {
        if (it->use_count() == 1)
        {
            copy = std::move (*it);
            recentCopies.erase (it);
            break;
        }
    }

    if (copy != nullptr)
    {
        // Whatever another thread did with the copy happens before the rewrite.
        std::atomic_thread_fence (std::memory_order_acquire);
        copy->refreshFrom (current);
    }
    else
    {
        copy = std::make_shared<Session> (current);
        copy->computeCrossfades();
        copy->assignLanes (laneScratch);
    }

    recentCopies.push_back (copy);
    if (recentCopies.size() > maxRecentCopies)
        recentCopies.erase (recentCopies.begin());

    links.listener->sessionPublished (std::shared_ptr<const Session> (std::move (copy)));
}

void Project::advanceGeneration()
{
    const std::lock_guard<std::mutex> hold (gate->lock);
    gate->generation = ++generation;
}

void Project::newSession (bool withTrack)
{
    JUCE_ASSERT_MESSAGE_THREAD

    current = Session();
    advanceGeneration();
    missingVideoPath.clear();
    missingVideoOffset = 0.0;
    nextMarkerId = 1;
    nextCueId = 1;
    undoStack.clear();
    redoStack.clear();
    recentCopies.clear();   // the old session's audio goes with its copies
    chosen.clips.clear();
    nextTrackId = 1;
    chosen.rangeStart = chosen.rangeEnd = -1;
    chosen.rangeFirstTrack = chosen.rangeLastTrack = -1;

    if (withTrack)
        createTrack();

    chosen.currentTrack = current.tracks.empty() ? -1 : current.tracks.front().id;
    storedSettings().adrNaming = defaultNaming;
    storedSettings().notes.clear();

    // What names the old session's tracks and positions goes with it: the new tracks
    // reuse ids from 1. A template adds its own afterwards.
    storedSettings().exportIn = storedSettings().exportOut = -1;
    storedSettings().directorMix = false;
    snapshots.clear();
    recallUndo = {};
    recallUndoValid = false;
    visConfigs.clear();
    viewPresets.clear();
    currentFile = juce::File();
    revisionsDue = true;
    publish();
    modified = false;
    sendChangeMessage();
}

//==============================================================================
int Project::trackIndex (int id) const
{
    for (size_t i = 0; i < current.tracks.size(); ++i)
        if (current.tracks[i].id == id)
            return (int) i;
    return -1;
}

Track* Project::findTrack (int id)
{
    const auto index = trackIndex (id);
    return index >= 0 ? &current.tracks[(size_t) index] : nullptr;
}

const Track* Project::findTrack (int id) const
{
    const auto index = trackIndex (id);
    return index >= 0 ? &current.tracks[(size_t) index] : nullptr;
}

Clip* Project::findClip (juce::int64 id, int* trackIndexOut)
{
    for (size_t t = 0; t < current.tracks.size(); ++t)
        for (auto& c : current.tracks[t].clips)
            if (c.id == id)
            {
                if (trackIndexOut != nullptr)
                    *trackIndexOut = (int) t;
                return &c;
            }
    return nullptr;
}

TrackGroup* Project::findGroup (int id)
{
    for (auto& g : current.trackGroups)
        if (g.id == id)
            return &g;
    return nullptr;
}

juce::int64 Project::contentEndSample() const
{
    juce::int64 end = 0;
    for (auto& t : current.tracks)
        for (auto& c : t.clips)
            end = std::max (end, c.start + c.length);
    return end;
}

bool Project::hasMissingMedia() const
{
    if (missingVideoPath.isNotEmpty() && current.video == nullptr)
        return true;

    for (auto& t : current.tracks)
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
