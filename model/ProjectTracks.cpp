/*
 * Creates, orders, names and groups the session's tracks. Changes to the track and group lists run
 * in an EditScope, with change() called before the session is touched. Lock, hidden and collapsed
 * flags end in commitViewState instead, and role or mute and solo changes on the live strip in
 * markModified. Tracks are addressed by id, since their positions shift with moves and removals.
 * addCharacterTracks builds on addRoleTrack, addGroup and setTrackGroup.
 */
#include "model/EditScope.h"
#include "model/ProjectTracks.h"
#include "model/StripFields.h"
#include "model/TrackColours.h"
#include "model/TrackRole.h"

#include <algorithm>

namespace vesk
{

int ProjectTracks::addTrack()
{
    EditScope edit (context.frame);
    edit.change();
    const auto id = createTrack();
    context.selection.currentTrack = id;
    return id;
}

// Opens no EditScope, unlike addTrack: a caller that wants an undo step has to provide it.
int ProjectTracks::createCurrentTrack()
{
    context.selection.currentTrack = createTrack();
    return context.selection.currentTrack;
}

int ProjectTracks::addRoleTrack (const juce::String& name, int role, juce::Colour colour, int outBus)
{
    EditScope edit (context.frame);
    edit.change();
    const auto id = createTrack();
    // Relies on createTrack putting the new track at the end of the list.
    auto& track = context.session.tracks.back();
    track.name = name;
    track.colour = colour;
    applyRolePreset (*track.live, role);
    // Set after the preset, so the caller's bus wins over whatever the preset may choose. Values
    // outside 0 to 4 are clamped.
    track.live->outBus.store (juce::jlimit (0, 4, outBus));
    context.selection.currentTrack = id;
    return id;
}

void ProjectTracks::removeTrack (int id)
{
    const auto index = context.trackIndex (id);
    if (index < 0)
        return;

    EditScope edit (context.frame);
    edit.change();
    context.session.tracks.erase (context.session.tracks.begin() + index);
}

void ProjectTracks::moveTrack (int from, int to)
{
    const int count = (int) context.session.tracks.size();
    if (from < 0 || from >= count)
        return;
    // A target beyond the ends is clamped, whereas a bad source index was refused above.
    to = juce::jlimit (0, count - 1, to);
    if (from == to)
        return;

    EditScope edit (context.frame);
    edit.change();
    auto& tracks = context.session.tracks;
    // The target is the index the track has afterwards: in A B C D, moving 1 to 3 first leaves A C
    // D, then gives A C D B.
    auto moved = std::move (tracks[(size_t) from]);
    tracks.erase (tracks.begin() + from);
    tracks.insert (tracks.begin() + to, std::move (moved));

    // The moved track joins the group it now sits inside, or leaves one it was taken out of.
    auto& track = tracks[(size_t) to];
    // Beyond either end of the list the neighbour counts as ungrouped (0).
    const int above = to > 0 ? tracks[(size_t) to - 1].group : 0;
    const int below = to + 1 < count ? tracks[(size_t) to + 1].group : 0;
    // Between two tracks of group 2, the track joins group 2. Between group 2 and an ungrouped
    // track, a member of 2 stays in it, while a member of 3 becomes ungrouped.
    if (above == below)
        track.group = above;
    else if (track.group != above && track.group != below)
        track.group = 0;
}

void ProjectTracks::duplicateTrack (int id)
{
    const auto index = context.trackIndex (id);
    if (index < 0)
        return;

    EditScope edit (context.frame);
    edit.change();
    const auto& source = context.session.tracks[(size_t) index];
    Track copy = source;
    copy.id = context.nextTrackId++;
    copy.name = source.name + " copia";
    // The copied Track still points to the source's strip; without a strip of its own, both tracks
    // would share one set of controls.
    copy.live = std::make_shared<TrackLive>();
    copyStripSettings (*copy.live, *source.live);
    // The copy starts disarmed, even when the source is armed for recording.
    copy.live->armed.store (false);

    // Clips are found and selected by id, so the copies need new ones, including those in the
    // stored versions.
    for (auto& clip : copy.clips)
        clip.id = context.nextClipId++;
    for (auto& version : copy.versions)
        for (auto& clip : version.clips)
            clip.id = context.nextClipId++;

    context.selection.currentTrack = copy.id;
    // Must come last: inserting can move the tracks in memory, which ends the life of the source
    // reference.
    context.session.tracks.insert (context.session.tracks.begin() + index + 1, std::move (copy));
}

void ProjectTracks::renameTrack (int id, const juce::String& name)
{
    if (context.findTrack (id) == nullptr)
        return;

    EditScope edit (context.frame);
    edit.change();
    const auto trimmed = name.trim();
    if (trimmed.isNotEmpty())
        context.findTrack (id)->name = trimmed;
}

void ProjectTracks::setTrackRole (int id, int role)
{
    auto* track = context.findTrack (id);
    if (track == nullptr)
        return;

    // The preset is written straight to the live strip, with no EditScope.
    applyRolePreset (*track->live, role);
    context.frame.markModified();
}

void ProjectTracks::setTracksLocked (const std::vector<int>& ids, bool locked)
{
    for (auto id : ids)
        if (auto* t = context.findTrack (id))
            t->locked = locked;
    context.frame.commitViewState();
}

void ProjectTracks::setTracksHidden (const std::vector<int>& ids, bool hidden)
{
    for (auto id : ids)
        if (auto* t = context.findTrack (id))
            t->hidden = hidden;
    context.frame.commitViewState();
}

void ProjectTracks::setTracksReference (const std::vector<int>& ids, bool reference)
{
    EditScope edit (context.frame);
    edit.change();
    for (auto id : ids)
        if (auto* t = context.findTrack (id))
            t->reference = reference;
}

//==============================================================================
int ProjectTracks::addGroup (const juce::String& name)
{
    auto trimmed = name.trim();
    if (trimmed.isEmpty())
        trimmed = "Gruppo";

    // Names are compared without regard to case: asking for "dialoghi" returns the id of an
    // existing "Dialoghi" and makes no undo step.
    int largest = 0;
    for (auto& g : context.session.trackGroups)
    {
        if (g.name.equalsIgnoreCase (trimmed))
            return g.id;
        largest = std::max (largest, g.id);
    }

    EditScope edit (context.frame);
    edit.change();
    TrackGroup group;
    // Ids start at 1, because 0 on a track means no group. With groups 1 and 4, the next is 5.
    group.id = largest + 1;
    group.name = trimmed;
    context.session.trackGroups.push_back (group);
    return group.id;
}

void ProjectTracks::groupTracks (const std::vector<int>& trackIds, int groupId)
{
    if (groupId != 0 && context.findGroup (groupId) == nullptr)
        return;

    // Tracks already in the group are left out, so a call that changes nothing makes no undo step.
    // The list follows the session's order, not that of trackIds, which keeps the tracks' relative
    // order as they move.
    std::vector<int> toChange;
    for (auto& t : context.session.tracks)
        if (t.group != groupId && std::find (trackIds.begin(), trackIds.end(), t.id) != trackIds.end())
            toChange.push_back (t.id);

    if (toChange.empty())
        return;

    EditScope edit (context.frame);
    edit.change();
    auto& tracks = context.session.tracks;
    for (auto id : toChange)
    {
        // Read anew on every pass, since the moves before it shift positions.
        auto index = context.trackIndex (id);
        tracks[(size_t) index].group = groupId;
        if (groupId == 0)
            continue;

        // Keep the group together: move the track just after the group's last other member.
        int lastMember = -1;
        for (int i = 0; i < (int) tracks.size(); ++i)
            if (i != index && tracks[(size_t) i].group == groupId)
                lastMember = i;
        // The first member of an empty group stays where it is, and the next ones gather behind
        // it.
        if (lastMember < 0)
            continue;

        auto moved = std::move (tracks[(size_t) index]);
        tracks.erase (tracks.begin() + index);
        // Erasing moved the last member down by one. With the joining track at 0 and the last
        // member at 2, that member is now at 1 and the track goes in at 2.
        if (lastMember > index)
            --lastMember;
        tracks.insert (tracks.begin() + lastMember + 1, std::move (moved));
    }

    // Unfolds the group, so the tracks just added do not vanish into a collapsed one.
    if (groupId != 0)
        context.findGroup (groupId)->collapsed = false;
}

void ProjectTracks::setTrackGroup (int trackId, int groupId)
{
    groupTracks ({ trackId }, groupId);
}

void ProjectTracks::renameGroup (int id, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (context.findGroup (id) == nullptr || trimmed.isEmpty())
        return;

    EditScope edit (context.frame);
    edit.change();
    context.findGroup (id)->name = trimmed;
}

void ProjectTracks::removeGroup (int id)
{
    EditScope edit (context.frame);
    edit.change();
    // The members are released, not deleted, and keep their places in the list.
    for (auto& t : context.session.tracks)
        if (t.group == id)
            t.group = 0;
    auto& groups = context.session.trackGroups;
    groups.erase (std::remove_if (groups.begin(), groups.end(), [id] (const TrackGroup& g) { return g.id == id; }),
                  groups.end());
}

void ProjectTracks::setGroupCollapsed (int id, bool collapsed)
{
    if (auto* g = context.findGroup (id))
        g->collapsed = collapsed;
    context.frame.commitViewState();
}

void ProjectTracks::setGroupMuteSolo (int groupId, bool solo, bool on)
{
    // With groupId 0 this reaches all ungrouped tracks.
    for (auto& t : context.session.tracks)
        if (t.group == groupId)
            (solo ? t.live->solo : t.live->mute).store (on);
    context.frame.markModified();
}

//==============================================================================
int ProjectTracks::renameTracks (const std::vector<std::pair<int, juce::String>>& names)
{
    // Keeps only the entries that change a name, so the result counts real changes and a call
    // without any makes no undo step. Names are used as given, without trimming.
    std::vector<std::pair<int, juce::String>> counted;
    for (auto& [id, name] : names)
        if (auto* t = context.findTrack (id); t != nullptr && t->name != name)
            counted.emplace_back (id, name);

    if (counted.empty())
        return 0;

    EditScope edit (context.frame);
    edit.change();
    for (auto& [id, name] : counted)
        context.findTrack (id)->name = name;
    return (int) counted.size();
}

//==============================================================================
int ProjectTracks::addCharacterTracks (const std::vector<AdrCue>& cues)
{
    // One entry per character, ignoring case and outer spaces: "Anna" and " anna " give one track,
    // spelled as first met.
    juce::StringArray characters;
    for (auto& cue : cues)
    {
        const auto name = cue.character.trim();
        if (name.isNotEmpty() && ! characters.contains (name, true))
            characters.add (name);
    }

    int created = 0;
    for (auto& name : characters)
    {
        const bool exists = std::any_of (context.session.tracks.begin(), context.session.tracks.end(),
                                         [&] (const Track& t) { return t.name.trim().equalsIgnoreCase (name); });
        if (exists)
            continue;

        // The colour follows the current number of tracks: with 10 tracks it is entry 2, and the
        // next new track takes entry 3.
        const auto colour = theme::trackColours[context.session.tracks.size() % 8];
        const auto id = addRoleTrack (name, roleDialogue, colour, 1);
        // The first pass creates the group if it is missing, and later passes get the same id
        // back. With no new character, no group is made.
        setTrackGroup (id, addGroup ("Dialoghi"));
        ++created;
    }
    return created;
}

} // namespace vesk
