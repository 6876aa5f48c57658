/*
 * Switches a track between alternative clip lists and turns those lists into lanes and back. The
 * track's own clips are the ones being edited. Each version holds a stored list, and the active
 * version's stored list is out of date until the track leaves it. An operation checks for refusal
 * first, then opens its undo step, then looks the track up again before writing. The operations
 * here leave a track with either no versions and active id 0, or with at least two.
 */
#include "model/ProjectTracks.h"

#include "model/EditScope.h"

#include <algorithm>

namespace vesk
{

namespace
{
bool refusesVersions (const Track* t) { return t == nullptr || t->locked || t->frozen != nullptr; }

TrackVersion* findVersion (Track& t, int id)
{
    for (auto& v : t.versions)
        if (v.id == id)
            return &v;
    return nullptr;
}

/** The active version's stored list is refreshed only when the track leaves it. */
void storeActiveClips (Track& t)
{
    // Ids start at 1, so a track without versions (active id 0) finds nothing and is left alone.
    if (auto* active = findVersion (t, t.activeVersion))
        active->clips = t.clips;
}
} // namespace

int ProjectTracks::newVersion (int trackId, const juce::String& name, bool copyClips)
{
    auto* t = context.findTrack (trackId);
    if (refusesVersions (t))
        return 0;

    EditScope edit (context.frame);
    edit.change();
    t = context.findTrack (trackId);

    // The first extra version also makes the present clips into version 1. Its list starts empty
    // and is filled by storeActiveClips just below, so this must come first.
    if (t->versions.empty())
    {
        t->versions.push_back ({ 1, "V1", {} });
        t->activeVersion = 1;
    }
    storeActiveClips (*t);

    // One above the highest id in use: ids 1 and 3 give 4, so a gap is not filled.
    int id = 0;
    for (auto& v : t->versions)
        id = std::max (id, v.id);
    ++id;

    TrackVersion version;
    version.id = id;
    version.name = name.trim().isNotEmpty() ? name.trim() : "V" + juce::String (id);
    if (copyClips)
    {
        // Fresh ids keep the copies distinct from the clips just stored in the version being left.
        version.clips = t->clips;
        for (auto& c : version.clips)
            c.id = context.nextClipId++;
    }

    // Without copyClips this empties the track. It must run before the version is moved into the
    // list.
    t->clips = version.clips;
    t->versions.push_back (std::move (version));
    t->activeVersion = id;

    context.selection.clips.clear();
    return id;
}

void ProjectTracks::selectVersion (int trackId, int versionId)
{
    auto* t = context.findTrack (trackId);
    if (refusesVersions (t) || t->versions.empty() || t->activeVersion == versionId || findVersion (*t, versionId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    t = context.findTrack (trackId);
    // Storing must precede the replacement below, or the edits made since this version was entered
    // would be lost.
    storeActiveClips (*t);
    t->clips = findVersion (*t, versionId)->clips;
    t->activeVersion = versionId;
    context.selection.clips.clear();
}

void ProjectTracks::renameVersion (int trackId, int versionId, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (context.findTrack (trackId) == nullptr || trimmed.isEmpty())
        return;

    EditScope edit (context.frame);
    edit.change();
    for (auto& v : context.findTrack (trackId)->versions)
        if (v.id == versionId)
            v.name = trimmed;
}

void ProjectTracks::deleteVersion (int trackId, int versionId)
{
    auto* t = context.findTrack (trackId);
    if (refusesVersions (t) || t->versions.size() < 2 || findVersion (*t, versionId) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    t = context.findTrack (trackId);

    // The track's clips belong to the version being deleted, so they are not stored. At least two
    // versions exist here, so another one is found.
    if (versionId == t->activeVersion)
    {
        auto other = std::find_if (t->versions.begin(), t->versions.end(),
                                   [versionId] (const TrackVersion& v) { return v.id != versionId; });
        t->activeVersion = other->id;
        t->clips = other->clips;
    }

    auto& list = t->versions;
    list.erase (std::remove_if (list.begin(), list.end(), [versionId] (const TrackVersion& v) { return v.id == versionId; }),
                list.end());

    // The track's own clips already are those of the last version left, so its stored copy can go.
    if (list.size() < 2)
    {
        list.clear();
        t->activeVersion = 0;
    }

    context.selection.clips.clear();
}

int ProjectTracks::versionsToLanes (int trackId)
{
    auto* t = context.findTrack (trackId);
    if (refusesVersions (t) || t->versions.size() < 2)
        return 0;

    EditScope edit (context.frame);
    edit.change();
    t = context.findTrack (trackId);

    int added = 0;
    for (auto& v : t->versions)
    {
        // The active version's clips are already on the track, and its stored list may be out of
        // date.
        if (v.id == t->activeVersion)
            continue;
        for (auto c : v.clips)
        {
            c.id = context.nextClipId++;
            c.muted = true;
            t->clips.push_back (std::move (c));
            ++added;
        }
    }

    t->versions.clear();
    t->activeVersion = 0;
    t->lanes = true;

    context.selection.clips.clear();
    return added;
}

int ProjectTracks::lanesToVersions (int trackId)
{
    auto* t = context.findTrack (trackId);
    if (refusesVersions (t) || ! t->versions.empty())
        return 0;

    // The lane numbers read below must be current. This runs before the undo step, so a track with
    // a single lane returns without one.
    context.session.assignLanes();

    int highest = 0;
    for (auto& c : t->clips)
        highest = std::max (highest, c.lane);
    if (highest == 0)
        return 0;

    EditScope edit (context.frame);
    edit.change();
    t = context.findTrack (trackId);

    // With a highest lane of 2 there are three versions, "V1", "Corsia 2" and "Corsia 3"; lane k
    // goes to the version with id k + 1.
    const int count = highest + 1;
    std::vector<TrackVersion> versions ((size_t) count);
    for (int k = 1; k <= count; ++k)
    {
        versions[(size_t) k - 1].id = k;
        versions[(size_t) k - 1].name = (k == 1 ? "V" : "Corsia ") + juce::String (k);
    }

    for (auto c : t->clips)
    {
        // Undoes the muting done by versionsToLanes, and also clears a mute set by hand above lane
        // 0.
        if (c.lane > 0)
            c.muted = false;
        versions[(size_t) c.lane].clips.push_back (std::move (c));
    }

    t->clips = versions.front().clips;
    t->versions = std::move (versions);
    t->activeVersion = 1;
    t->lanes = false;

    context.selection.clips.clear();
    return count - 1;
}

void ProjectTracks::toggleSoloLane (int trackId, int lane)
{
    auto* t = context.findTrack (trackId);
    if (t == nullptr)
        return;

    t->soloLane = t->soloLane == lane ? -1 : lane;
    context.frame.commit();
}

void ProjectTracks::setTracksLanes (const std::vector<int>& trackIds, bool on)
{
    bool any = false;
    for (auto id : trackIds)
        if (auto* t = context.findTrack (id))
        {
            t->lanes = on;
            any = true;
        }

    if (any)
        context.frame.commitViewState();
}

} // namespace vesk
