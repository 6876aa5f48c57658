// The timeline's context menus: track, group, record input, track visibility, header
// controls, clip, marker and export bar. Each builder reads the session as it is when the
// menu opens; apply finds everything again by id when the choice arrives.

#include "ui/timeline/menus/TimelineMenus.h"

#include "ui/timeline/TimelineContext.h"
#include "ui/timeline/layers/HeaderPainter.h"
#include "ui/timeline/menus/TimelineDialogs.h"

#include "engine/InputChoice.h"
#include "model/StripControl.h"
#include "model/TrackColours.h"
#include "ui/dialogs/DeleteClipsQuestion.h"
#include "ui/look/TrackIcons.h"

#include <algorithm>

namespace vesk
{

namespace
{
using Kind = TimelineMenus::Kind;
using Context = TimelineMenus::Context;

bool listHas (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// Finds a clip by id across the tracks. trackIndex is written only on a hit, so callers must test
// the returned pointer before using it as an index. The pointer leads into the session's own list
// and is meant for immediate use.
const Clip* findClipIn (const Project& project, juce::int64 clipId, int& trackIndex)
{
    for (size_t t = 0; t < project.session().tracks.size(); ++t)
        for (auto& clip : project.session().tracks[t].clips)
            if (clip.id == clipId)
            {
                trackIndex = (int) t;
                return &clip;
            }
    return nullptr;
}

// Returns a pointer into the session's marker list, or null when the id is gone; callers keep the
// id and search again rather than storing the pointer.
const Marker* findMarkerIn (const Project& project, int markerId)
{
    for (auto& marker : project.session().markers)
        if (marker.id == markerId)
            return &marker;
    return nullptr;
}

// The comparison is strict, so a loop whose start equals its end counts as no region and the items
// built on it are disabled or do nothing.
bool hasLoopRegion (const AudioEngine& engine)
{
    return engine.transport.loopStart() < engine.transport.loopEnd();
}

// A cleared range is stored as -1, -1 and fails the first test. A range of 0 to 0 fails the
// second, as it has no length.
bool exportRangeSet (const Project& project)
{
    return project.settings().exportIn >= 0 && project.settings().exportIn < project.settings().exportOut;
}

/** The eight palette colours as items firstId..firstId + 7, each drawn in its colour. */
juce::PopupMenu colourMenu (int firstId, const juce::String& prefix)
{
    juce::PopupMenu menu;
    // Ids count from 0 and the visible numbers from 1: with firstId 100, item 102 reads "Colore 3"
    // and carries palette entry 2.
    for (int n = 0; n < (int) theme::trackColours.size(); ++n)
        menu.addColouredItem (firstId + n, prefix + juce::String (n + 1), theme::trackColours[(size_t) n]);
    return menu;
}

// A missing callback leaves the item out altogether, while enabled = false shows it greyed. Menus
// therefore list just the actions the main window has provided, and still show which of those
// cannot run at the moment.
void addIfSet (juce::PopupMenu& menu, bool callbackSet, int id, const juce::String& text, bool enabled = true)
{
    if (callbackSet)
        menu.addItem (id, text, enabled);
}

/** Tracks of the role "Dialoghi" and those named after a cue's character, in session order. */
std::vector<int> dialogueTrackIds (const Project& project)
{
    // Blank character names are skipped, so a track with an empty name cannot match one of them.
    juce::StringArray characters;
    for (auto& cue : project.session().adrCues)
        if (cue.character.trim().isNotEmpty())
            characters.add (cue.character.trim());

    std::vector<int> ids;
    for (auto& track : project.session().tracks)
    {
        // Both sides are trimmed and compared without case: a cue for " Anna " matches a track
        // called "ANNA".
        const auto name = track.name.trim();
        const bool named = std::any_of (characters.begin(), characters.end(),
                                        [&] (const juce::String& c) { return c.equalsIgnoreCase (name); });
        // Role 1 is "Dialoghi" in the role list of trackMenu. One test covers role and name
        // together, so a track that meets both is still added once.
        if (track.live->trackType.load() == 1 || named)
            ids.push_back (track.id);
    }
    return ids;
}

//==============================================================================
void applyTrack (TimelineContext& view, const Context& c, int result)
{
    auto& project = view.getProject();

    // These items do not concern a particular track, so they run before the lookup below and work
    // for a menu opened away from any track.
    switch (result)
    {
        case 3: project.tracks().addTrack(); return;
        case 4: if (view.getActions().importAudio) view.getActions().importAudio(); return;
        case 5: view.fitTrackHeights(); return;
        default: break;
    }

    // The track can vanish while the menu is open; the remaining items then do nothing.
    const auto* track = project.findTrack (c.trackId);
    if (track == nullptr)
        return;

    const auto id = c.trackId;

    // Colour items are 100 plus the palette index, as colourMenu built them: 103 picks entry 3.
    if (result >= 100 && result < 108)
    {
        project.tracks().setTrackColour (id, theme::trackColours[(size_t) (result - 100)]);
        return;
    }
    // Role items are 200 plus the role number, so 201 sets role 1, "Dialoghi".
    if (result >= 200 && result <= 204)
    {
        project.tracks().setTrackRole (id, result - 200);
        return;
    }
    // Group items carry a position, not a group id. The position is turned back into an id through
    // c.groupIds, which trackMenu filled in the same order, so a group added or removed since then
    // cannot shift the choice to another one.
    if (result >= TimelineMenus::groupItemBase && result < TimelineMenus::groupItemBase + TimelineMenus::generatedItemSpan)
    {
        const auto index = (size_t) (result - TimelineMenus::groupItemBase);
        // The group itself is checked as well, because it may have been dissolved after the menu
        // opened.
        if (index < c.groupIds.size() && project.findGroup (c.groupIds[index]) != nullptr)
            project.tracks().groupTracks (c.targets, c.groupIds[index]);
        return;
    }
    // Decoded like the group items, through c.versionIds, but applied to the clicked track alone
    // and not to the targets.
    if (result >= TimelineMenus::versionItemBase && result < TimelineMenus::versionItemBase + TimelineMenus::generatedItemSpan)
    {
        const auto index = (size_t) (result - TimelineMenus::versionItemBase);
        if (index < c.versionIds.size())
            project.tracks().selectVersion (id, c.versionIds[index]);
        // Runs even if the index was out of range; refreshing the scroll bars does not depend on a
        // version having been chosen.
        view.updateScrollBars();
        return;
    }

    switch (result)
    {
        case 1: view.dialogs().renameTrack (id); break;
        case 2: project.tracks().removeTrack (id); break;
        case 6: project.automation().clearAutomation (id); break;
        // The new state is the opposite of the clicked track's and is given to the targets alike.
        // With the clicked track unlocked and another target locked, both end up locked instead of
        // swapping.
        case 13: project.tracks().setTracksLocked (c.targets, ! project.tracks().isTrackLocked (id)); break;
        case 14: project.tracks().setTracksHidden (c.targets, true); view.updateScrollBars(); break;
        case 15: if (view.getActions().freezeTracks) view.getActions().freezeTracks (c.targets); break;
        case 16:
            // As with the lock, the clicked track decides for the targets, so a mixed selection
            // becomes uniform.
            project.tracks().setTracksLanes (c.targets, ! track->lanes);
            view.updateScrollBars();
            view.requestRepaint();
            break;
        case 17: if (view.getActions().levelTracks) view.getActions().levelTracks (c.targets); break;
        case 380: view.dialogs().trackDelay (id); break;
        case 397:
        {
            // The tracks come from their roles and the cue characters, not from c.targets; the
            // selection plays no part in this item.
            const auto ids = dialogueTrackIds (project);
            project.tracks().groupTracks (ids, project.tracks().addGroup (TRANS ("Dialoghi")));
            break;
        }
        case 398: view.dialogs().newGroup (c.targets); break;
        // Group 0 stands for no group, matching the track->group != 0 test that enables this item.
        case 399: project.tracks().groupTracks (c.targets, 0); break;
        case 490: view.dialogs().newVersion (id, false); break;
        case 491: view.dialogs().newVersion (id, true); break;
        // Renaming and deleting act on the version that is active when the choice arrives, not on
        // one remembered from when the menu was built.
        case 492: view.dialogs().renameVersion (id, track->activeVersion); break;
        case 493: project.tracks().deleteVersion (id, track->activeVersion); view.updateScrollBars(); break;
        case 494: project.tracks().versionsToLanes (id); view.updateScrollBars(); break;
        case 495: project.tracks().lanesToVersions (id); view.updateScrollBars(); break;
        // The icon items pass an empty picture together with the number: 0 for the default by
        // track type, -1 for none, 1 and 3 for the two named icons.
        case 700: project.tracks().setTracksIcon (c.targets, 0, {}); break;
        case 701: project.tracks().setTracksIcon (c.targets, -1, {}); break;
        case 702: project.tracks().setTracksIcon (c.targets, 1, {}); break;
        case 704: project.tracks().setTracksIcon (c.targets, 3, {}); break;
        case 720: view.dialogs().chooseTrackImage (c.targets); break;
        default: break;
    }
}

// Finds the group again by id and ignores the choice if it has gone. Collapsing flips the state as
// it is now, and both collapsing and dissolving refresh the scroll bars because they change which
// rows are listed.
void applyGroup (TimelineContext& view, const Context& c, int result)
{
    auto& project = view.getProject();
    const auto* group = project.findGroup (c.groupId);
    if (group == nullptr)
        return;

    switch (result)
    {
        case 1: project.tracks().setGroupCollapsed (c.groupId, ! group->collapsed); view.updateScrollBars(); break;
        case 2: view.dialogs().renameGroup (c.groupId); break;
        case 3: project.tracks().removeGroup (c.groupId); view.updateScrollBars(); break;
        default: break;
    }
}

// Turns a menu item into the track's stored input code. Items from 1000 on are single channels and
// items from 2000 on are pairs, so 1001 stores 11 and 2002 stores 52, while item 1 stores -1, the
// default input.
void applyInput (TimelineContext& view, const Context& c, int result)
{
    const auto* track = view.getProject().findTrack (c.trackId);
    if (track == nullptr)
        return;

    int code = 0;
    if (result == 1)
        code = -1;
    else if (result >= 1000 && result < 2000)
        code = 10 + (result - 1000);
    else if (result >= 2000 && result < 3000)
        code = 50 + (result - 2000);
    else
        return;

    // The code goes through StripControl, the same path the track delay takes, with the row found
    // by its name.
    StripControl (view.getProject()).set (track->id, stripRow ("inputMode"), code);
    view.requestRepaint();
}

// Item 1 shows the tracks and item 2 hides the empty ones; from 100 on, an item is a position in
// c.trackIds. Item 102 flips the track that was third when the menu opened, even if the order has
// changed since.
void applyVisibility (TimelineContext& view, const Context& c, int result)
{
    auto& project = view.getProject();

    if (result == 1)
        project.tracks().showAllTracks();
    else if (result == 2)
        project.tracks().hideEmptyTracks();
    else if (result >= 100 && (size_t) (result - 100) < c.trackIds.size())
    {
        const auto id = c.trackIds[(size_t) (result - 100)];
        // A track deleted in the meantime is passed over, and the refresh below still runs.
        if (const auto* track = project.findTrack (id))
            project.tracks().setTracksHidden ({ id }, ! track->hidden);
    }
    else
        return;

    // Hiding or showing tracks changes the height of the content, so the scroll range is brought
    // up to date before the repaint.
    view.updateScrollBars();
    view.requestRepaint();
}

// The header controls are a set of eight bits, so 255 shows them all and 0 leaves the bare name.
// Other items are 100 plus one bit and flip it: with 255 shown, item 104 gives 255 ^ 4 = 251,
// which hides Mute. Numbers that are not a single bit, such as 103, are ignored.
void applyControls (TimelineContext& view, int result)
{
    if (result == 1)
        view.setHeaderControls (255);
    else if (result == 2)
        view.setHeaderControls (0);
    else if (result > 100 && result <= 228 && juce::isPowerOfTwo (result - 100))
        view.setHeaderControls (view.getHeaderControls() ^ (result - 100));
}

/** A clip that is not selected becomes the only selected one (no change message). */
void ensureSelected (Project& project, juce::int64 clipId)
{
    if (project.selection().clips.count (clipId) == 0)
        project.selector().setSelectedClips ({ clipId });
}

// Carries out a clip item. Some items name the clip by id, others act on the selection, which
// clipMenu has already made to include the clicked clip. The clip is searched for again here, and
// items that read its fields are skipped when it no longer exists.
void applyClip (TimelineContext& view, const Context& c, int result)
{
    auto& project = view.getProject();
    const auto id = c.clipId;
    int trackIndex = -1;
    const auto* clip = findClipIn (project, id, trackIndex);

    // Items that hand the selection to the main window.
    const auto handOver = [&] (auto& callback, auto... args) {
        // Tested before the selection is touched, so an action that is not provided leaves the
        // selection as it was.
        if (! callback)
            return;
        // The callbacks receive no clip id and have to find their clips in the selection, so the
        // clicked clip must be in it before the call.
        ensureSelected (project, id);
        callback (args...);
    };

    switch (result)
    {
        case 1: project.clips().splitAt (view.playhead(), false); break;
        case 2: project.clips().duplicateSelectedClips(); break;
        case 3: askAndDeleteSelection (project, false); break;
        case 4: project.clipGain().normalizeClip (id); break;
        // Steps from the gain at the time of the choice: a clip at -1 dB goes to +2 dB, and
        // choosing the -3 dB item next brings it back to -1.
        case 5: if (clip != nullptr) project.clipGain().setClipGain (id, clip->gainDb + 3.0f); break;
        case 6: if (clip != nullptr) project.clipGain().setClipGain (id, clip->gainDb - 3.0f); break;
        case 7: project.clipGain().setClipGain (id, 0.0f); break;
        // A clip with cueId 0 is not a take, so neither take item applies to it. The cue id and
        // the take number together name the take.
        case 8: if (clip != nullptr && clip->cueId != 0) project.cues().setActiveTake (clip->cueId, clip->takeNo); break;
        case 9: if (clip != nullptr && clip->cueId != 0) project.cues().deleteTake (clip->cueId, clip->takeNo); break;
        // The flag tells the two stretch items apart: false for the plain one in the processing
        // submenu, true for the one that fits the take to its cue.
        case 10: handOver (view.getActions().timeStretch, false); break;
        case 11: handOver (view.getActions().timeStretch, true); break;
        case 12: if (view.getActions().joinClips) view.getActions().joinClips(); break;
        case 17:
            if (clip != nullptr)
            {
                // trackIndex is valid here because the clip was found. The lane is asked of the
                // view now, since it depends on how the track's clips are laid out.
                project.tracks().toggleSoloLane (project.session().tracks[(size_t) trackIndex].id, view.clipLane (trackIndex, id));
                view.requestRepaint();
            }
            break;
        case 20: if (view.getActions().stripSilence) view.getActions().stripSilence(); break;
        // The item number itself is passed on to say which process to run, so 21 to 24 must keep
        // the meaning they have in clipMenu.
        case 21: case 22: case 23: case 24: handOver (view.getActions().processClips, result); break;
        case 25: if (view.getActions().crossfade) view.getActions().crossfade(); break;
        case 30: if (clip != nullptr) project.clipGain().clearEnvelope (id); break;
        // Uses the playhead at the moment of the choice, so during playback the point lands later
        // than where the playhead stood when the menu opened. The next item passes -1 to take the
        // point away.
        case 31: if (clip != nullptr) project.clipGain().setClipSyncPoint (id, view.playhead()); break;
        case 32: if (clip != nullptr) project.clipGain().setClipSyncPoint (id, -1); break;
        case 40: handOver (view.getActions().separateStems); break;
        case 41: handOver (view.getActions().splitVoices); break;
        case 50: handOver (view.getActions().exportClips); break;
        case 51: handOver (view.getActions().exportOriginals); break;
        default: break;
    }
}

// Carries out a marker item. The two items that add a marker come first because they need no
// existing one; the others look the marker up by id and stop if it is gone.
void applyMarker (TimelineContext& view, const Context& c, int result)
{
    auto& project = view.getProject();
    auto& engine = view.getEngine();
    const auto m = c.markerId;

    if (result == 1)
    {
        // The position was stored when the menu was built, so the marker goes where the playhead
        // stood then, even if playback has moved on.
        project.markers().addMarker (c.playhead, {});
        return;
    }
    if (result == 4)
    {
        // The loop is read again and may have been cleared since the item was enabled, hence the
        // second test.
        if (hasLoopRegion (engine))
            project.markers().addCycle (engine.transport.loopStart(), engine.transport.loopEnd(), {});
        return;
    }

    // Id 0 means the click met no marker, so the search is skipped.
    const auto* marker = m != 0 ? findMarkerIn (project, m) : nullptr;
    if (marker == nullptr)
        return;

    if (result >= 100 && result < 108)
    {
        project.markers().setMarkerColour (m, theme::trackColours[(size_t) (result - 100)]);
        return;
    }

    switch (result)
    {
        case 2: view.dialogs().renameMarker (m); break;
        case 3: project.markers().removeMarker (m); break;
        case 5:
            if (marker->isCycle())
            {
                // The bounds are copied before the transport and the callbacks run, so nothing
                // below reads through the marker pointer again.
                const auto start = marker->pos, end = marker->end;
                engine.transport.setLoop (start, end, start < end);
                engine.transport.locate (start);
                // The loop state was changed here and not by its button, so the callback lets the
                // toggles follow.
                if (view.getActions().togglesChanged)
                    view.getActions().togglesChanged();
                view.requestRepaint();
            }
            break;
        case 6: if (hasLoopRegion (engine)) project.markers().setMarkerEnd (m, engine.transport.loopEnd()); break;
        // An end of -1 turns a cycle back into a plain marker.
        case 7: project.markers().setMarkerEnd (m, -1); break;
        default: break;
    }
}

// Carries out an export bar item. Items that change the range break out of the switch to the
// shared commit and repaint at the end; exporting, and items whose source has gone, return earlier
// and commit nothing.
void applyExportBar (TimelineContext& view, const Context& c, int result)
{
    auto& project = view.getProject();
    auto& engine = view.getEngine();

    switch (result)
    {
        case 1:
            if (view.getActions().exportRange)
                view.getActions().exportRange();
            return;
        case 2:
            if (! hasLoopRegion (engine))
                return;
            project.selector().setExportRange (engine.transport.loopStart(), engine.transport.loopEnd());
            break;
        case 3:
        {
            // Uses the cue that was current when the menu opened, found again by id, so selecting
            // another cue in between does not alter the result.
            const auto* cue = project.cues().findCue (c.cueId);
            if (cue == nullptr)
                return;
            project.selector().setExportRange (cue->in, cue->out);
            break;
        }
        // The pair -1, -1 is the cleared state that exportRangeSet recognises.
        case 4: project.selector().setExportRange (-1, -1); break;
        default: return;
    }

    project.commitViewState();
    view.requestRepaint();
}
} // namespace

//==============================================================================
TimelineMenus::Menu TimelineMenus::trackMenu (int trackId) const
{
    // Fills the context alongside the menu: targets, version ids and group ids are recorded here
    // so that applyTrack can decode the item numbers later without relying on the session being
    // unchanged.
    auto& project = view.getProject();
    const auto& actions = view.getActions();
    Menu result;
    result.kind = Kind::track;
    auto& c = result.context;
    auto& menu = result.menu;
    c.trackId = trackId;

    if (const auto* track = project.findTrack (trackId))
    {
        const auto selection = project.selector().selectedTrackIds();
        const bool clickedSelected = listHas (selection, trackId);
        // Clicking inside the selection acts on all of it, clicking outside acts on the clicked
        // track alone. With tracks 2 and 5 selected, a click on 5 targets both, a click on 7
        // targets just 7.
        c.targets = clickedSelected ? selection : std::vector<int> { trackId };
        const bool hasPicture = track->image.isValid();
        const bool frozen = track->frozen != nullptr;

        menu.addItem (1, TRANS ("Rinomina..."));
        menu.addSubMenu (TRANS ("Colore"), colourMenu (100, "Colore "));

        // A loaded picture takes precedence over the icon number, so none of the four icon items
        // is ticked while the track has one.
        juce::PopupMenu icons;
        icons.addItem (700, TRANS ("Predefinita (dal tipo di traccia)"), true, track->icon == 0 && ! hasPicture);
        icons.addItem (701, TRANS ("Nessuna"), true, track->icon == -1 && ! hasPicture);
        icons.addSeparator();
        icons.addItem (702, trackIconName (1), true, track->icon == 1 && ! hasPicture);
        icons.addItem (704, trackIconName (3), true, track->icon == 3 && ! hasPicture);
        icons.addSeparator();
        icons.addItem (720, TRANS ("Carica un'immagine..."));
        menu.addSubMenu (TRANS ("Icona"), icons);

        menu.addItem (2, TRANS ("Elimina traccia"));
        menu.addItem (13, TRANS ("Blocca la traccia (Lock)"), true, project.tracks().isTrackLocked (trackId));
        menu.addItem (14, TRANS ("Nascondi la traccia"));
        menu.addItem (380, TRANS ("Ritardo della traccia (Track Delay)..."));

        const bool manyVersions = track->versions.size() > 1;
        juce::PopupMenu versions;
        for (auto& version : track->versions)
        {
            // Stops at the span reserved for generated items; one more would get a number outside
            // the range that applyTrack accepts as a version.
            if ((int) c.versionIds.size() == generatedItemSpan)
                break;
            // The size of versionIds before the push is both the item's offset and the index its
            // id is about to get, so the item must be added before the id is stored.
            versions.addItem (versionItemBase + (int) c.versionIds.size(), version.name, true,
                              version.id == track->activeVersion);
            c.versionIds.push_back (version.id);
        }
        if (! track->versions.empty())
            versions.addSeparator();
        versions.addItem (490, TRANS ("Nuova versione (vuota)..."));
        versions.addItem (491, TRANS ("Duplica la versione corrente..."));
        versions.addItem (492, TRANS ("Rinomina la versione corrente..."), manyVersions);
        versions.addItem (493, TRANS ("Elimina la versione corrente"), manyVersions);
        versions.addSeparator();
        versions.addItem (494, TRANS ("Corsie dalle versioni (le altre versioni diventano corsie)"), manyVersions);
        versions.addItem (495, TRANS ("Versioni dalle corsie (ogni corsia diventa una versione)"));
        menu.addSubMenu (TRANS ("Versioni della traccia"), versions);

        menu.addItem (16, TRANS ("Mostra le corsie dei take (Lanes)"), true, track->lanes);
        addIfSet (menu, actions.levelTracks != nullptr, 17, TRANS ("Livella il volume (automazione)..."));
        addIfSet (menu, actions.freezeTracks != nullptr, 15,
                  frozen ? TRANS ("Scongela la traccia (Unfreeze)")
                         : TRANS ("Congela la traccia (Freeze: rende EQ, compressore e plug-in)"));

        juce::PopupMenu groups;
        for (auto& group : project.session().trackGroups)
        {
            // The same limit and the same pairing of item offset and list index as for the
            // versions.
            if ((int) c.groupIds.size() == generatedItemSpan)
                break;
            groups.addItem (groupItemBase + (int) c.groupIds.size(), group.name, true, group.id == track->group);
            c.groupIds.push_back (group.id);
        }
        if (! project.session().trackGroups.empty())
            groups.addSeparator();
        // The count appears in the label only when the clicked track belongs to a selection of two
        // or more; otherwise the new group would hold that one track.
        groups.addItem (398, clickedSelected && c.targets.size() >= 2
                                 ? TRANS ("Nuovo gruppo con le ") + juce::String ((int) c.targets.size())
                                       + TRANS (" tracce selezionate...")
                                 : TRANS ("Nuovo gruppo con questa traccia..."));
        groups.addItem (397, TRANS ("Gruppo Dialoghi con tutte le tracce Dialoghi"));
        groups.addItem (399, TRANS ("Fuori dai gruppi"), track->group != 0);
        menu.addSubMenu (TRANS ("Gruppo"), groups);

        const juce::String roles[] = { TRANS ("Nessuno"), TRANS ("Dialoghi"), TRANS ("M&E"), TRANS ("Effetti"), TRANS ("Guida") };
        juce::PopupMenu roleMenu;
        const auto role = track->live->trackType.load();
        // Role numbers are the positions in the roles array, so reordering the names would change
        // what a stored role means.
        for (int n = 0; n < 5; ++n)
            roleMenu.addItem (200 + n, roles[n], true, role == n);
        menu.addSubMenu (TRANS ("Tipo di traccia (preset)"), roleMenu);
        menu.addSeparator();
    }
    else
    {
        // No track was found, so the menu keeps to the items below, which applyTrack runs before
        // it looks for a track.
        c.trackId = -1;
    }

    menu.addItem (3, TRANS ("Nuova traccia"));
    addIfSet (menu, actions.importAudio != nullptr, 4, TRANS ("Importa audio..."));
    menu.addSeparator();
    menu.addItem (5, TRANS ("Adatta l'altezza delle tracce"));

    // Looked up again because the first pointer ended with its if block. The label names the
    // automation parameter the track currently shows.
    if (const auto* track = project.findTrack (c.trackId))
        menu.addItem (6, TRANS ("Cancella l'automazione: ") + HeaderPainter::automationLaneName (track->live->view.autoParam.load()));

    return result;
}

// An id that matches no group gives a menu without items, which show() does not open.
TimelineMenus::Menu TimelineMenus::groupMenu (int groupId) const
{
    auto& project = view.getProject();
    Menu result;
    result.kind = Kind::group;
    result.context.groupId = groupId;

    for (auto& group : project.session().trackGroups)
        if (group.id == groupId)
        {
            result.menu.addItem (1, group.collapsed ? TRANS ("Espandi il gruppo") : TRANS ("Comprimi il gruppo"));
            result.menu.addItem (2, TRANS ("Rinomina il gruppo..."));
            result.menu.addItem (3, TRANS ("Sciogli il gruppo (le tracce restano)"));
        }
    return result;
}

// Builds the input list with a tick at the track's present choice. An unknown track returns an
// empty menu, which show() does not open, and leaves the engine untouched.
TimelineMenus::Menu TimelineMenus::inputMenu (int trackId) const
{
    auto& project = view.getProject();
    auto& engine = view.getEngine();
    Menu result;
    result.kind = Kind::input;
    result.context.trackId = trackId;

    const auto* track = project.findTrack (trackId);
    if (track == nullptr)
        return result;

    // Comes before the channel count is read, so the list reflects the inputs as they are after
    // this call.
    engine.ensureInputOpen();
    // Mono items 1000 + i and pairs 2000 + j keep apart up to 1000 channels.
    const auto count = juce::jlimit (2, 1000, engine.activeInputs());
    const auto code = track->live->inputMode.load();
    // Splits the stored code into channels counted from 0. A negative right means a single
    // channel, which decides whether the tick goes to the mono list or to the pairs.
    const auto [left, right] = resolveInputChoice (code, 0, 0);

    auto& menu = result.menu;
    menu.addSectionHeader (TRANS ("Ingresso di registrazione"));
    menu.addItem (1, TRANS ("Predefinito") + " (" + inputLabel (engine.defaultInput(), 0) + ")", true, code < 0);
    menu.addSeparator();
    // The code >= 0 test keeps these items unticked while the track follows the default input,
    // which has its own tick above.
    for (int i = 0; i < count; ++i)
        menu.addItem (1000 + i, "IN " + juce::String (i + 1), true, code >= 0 && right < 0 && left == i);
    menu.addSeparator();
    // Pairs start at even offsets and must fit whole: 5 channels give 1+2 and 3+4, and the fifth
    // is offered as mono only.
    for (int j = 0; j + 2 <= count; j += 2)
        menu.addItem (2000 + j, "IN " + juce::String (j + 1) + "+" + juce::String (j + 2) + " " + TRANS ("(stereo)"),
                      true, code >= 0 && right >= 0 && left == j);
    return result;
}

// Lists the session's tracks, hidden ones included, since this is where they can be brought back;
// a tick means visible.
TimelineMenus::Menu TimelineMenus::visibilityMenu() const
{
    auto& project = view.getProject();
    Menu result;
    result.kind = Kind::visibility;
    auto& menu = result.menu;

    menu.addItem (1, TRANS ("Mostra tutte le tracce"));
    menu.addItem (2, TRANS ("Nascondi le tracce vuote"));
    menu.addSeparator();

    int i = 0;
    for (auto& track : project.session().tracks)
    {
        menu.addItem (100 + i, juce::String (i + 1) + "  " + track.name + (track.locked ? "  (Lock)" : ""), true, ! track.hidden);
        // Pushed once per item, so item 100 + i and trackIds[i] are the same track, which
        // applyVisibility relies on.
        result.context.trackIds.push_back (track.id);
        ++i;
    }
    return result;
}

TimelineMenus::Menu TimelineMenus::controlsMenu() const
{
    Menu result;
    result.kind = Kind::controls;
    auto& menu = result.menu;

    // Each number is the control's bit in getHeaderControls(), so the values must stay distinct
    // powers of two.
    const std::pair<int, juce::String> bits[] = {
        { 1, TRANS ("Lock / Freeze (L)") },
        { 2, TRANS ("Registra (R)") },
        { 4, TRANS ("Mute (M)") },
        { 8, TRANS ("Solo (S)") },
        { 16, TRANS ("Manopola del guadagno in ingresso") },
        { 32, TRANS ("Misuratore di livello") },
        { 64, TRANS ("Automazione (parametro e modo)") },
        { 128, TRANS ("Ingresso di registrazione (IN)") },
    };

    menu.addSectionHeader (TRANS ("Controlli delle tracce"));
    // Adding 100 keeps the bit items apart from items 1 and 2 below, whose numbers are bit values
    // too.
    for (auto& [bit, text] : bits)
        menu.addItem (100 + bit, text, true, (view.getHeaderControls() & bit) != 0);
    menu.addSeparator();
    menu.addItem (1, TRANS ("Mostra tutti i controlli"));
    menu.addItem (2, TRANS ("Solo il nome (vista compatta)"));
    return result;
}

// Builds the clip menu and, unlike the other builders, may change the selection first. Much of the
// menu depends on that selection: the export labels, joining and the crossfade.
TimelineMenus::Menu TimelineMenus::clipMenu (juce::int64 clipId) const
{
    auto& project = view.getProject();
    const auto& actions = view.getActions();
    Menu result;
    result.kind = Kind::clip;
    result.context.clipId = clipId;
    auto& menu = result.menu;

    // A clip outside the selection replaces it; a clip inside leaves it alone, so a menu on
    // several clips can act on them together. This has to precede the counts below, and the change
    // message tells listeners about the new selection.
    if (project.selection().clips.count (clipId) == 0)
    {
        project.selector().setSelectedClips ({ clipId });
        project.sendChangeMessage();
    }

    int trackIndex = -1;
    const auto* clip = findClipIn (project, clipId, trackIndex);
    // The track is taken only when the clip was found, because trackIndex is still -1 otherwise.
    const auto* track = clip != nullptr ? &project.session().tracks[(size_t) trackIndex] : nullptr;
    const bool take = clip != nullptr && clip->cueId != 0;
    const bool several = project.selection().clips.size() > 1;

    menu.addItem (1, TRANS ("Dividi alla testina"));
    menu.addItem (2, TRANS ("Duplica"));
    menu.addItem (3, TRANS ("Elimina"));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Normalizza a -1 dBFS"));
    menu.addItem (5, TRANS ("Guadagno +3 dB"));
    menu.addItem (6, TRANS ("Guadagno -3 dB"));
    menu.addItem (7, TRANS ("Azzera guadagno"));

    if (take)
    {
        menu.addSeparator();
        // Activating is offered only while this take's clip is muted.
        menu.addItem (8, TRANS ("ZEV: attiva il take ") + juce::String (clip->takeNo), clip->muted);
        menu.addItem (9, TRANS ("ZEV: elimina il take ") + juce::String (clip->takeNo));
        addIfSet (menu, actions.timeStretch != nullptr, 11, TRANS ("ZEV: adatta alla durata del cue (time-stretch)"));
    }

    menu.addSeparator();
    addIfSet (menu, actions.exportClips != nullptr, 50,
              several ? TRANS ("Esporta i clip selezionati...")
                      : take ? TRANS ("Esporta questa take...") : TRANS ("Esporta questo clip..."));
    addIfSet (menu, actions.exportOriginals != nullptr, 51,
              several ? TRANS ("Esporta i file originali...") : TRANS ("Esporta file originale..."));
    // Shown whenever joining is provided, but greyed unless at least one track has selected clips
    // that can be joined.
    addIfSet (menu, actions.joinClips != nullptr, 12, TRANS ("Unisci i clip selezionati (JOIN)"),
              project.renders().countJoinableTracks (project.selection().clips) > 0);

    // Also covers a missing track, which lets the next line read soloLane without a null test of
    // its own.
    const bool lanes = track != nullptr && track->lanes;
    // A soloLane of 0 or more means a lane is already soloed, and the label then offers to hear
    // them all again.
    menu.addItem (17, lanes && track->soloLane >= 0 ? TRANS ("Solo Lane: ascolta tutte le corsie")
                                                     : TRANS ("Solo Lane: ascolta solo la corsia di questo clip"),
                  lanes);

    juce::PopupMenu processing;
    addIfSet (processing, actions.crossfade != nullptr, 25, TRANS ("Crossfade con il clip vicino..."), project.selection().clips.size() >= 2);
    addIfSet (processing, actions.stripSilence != nullptr, 20, TRANS ("Rileva / elimina i silenzi..."));
    addIfSet (processing, actions.processClips != nullptr, 21, TRANS ("Inverti la fase"));
    addIfSet (processing, actions.processClips != nullptr, 22, TRANS ("Reverse"));
    addIfSet (processing, actions.processClips != nullptr, 23, TRANS ("Rimuovi il DC offset"));
    addIfSet (processing, actions.processClips != nullptr, 24, TRANS ("Normalizza al loudness..."));
    addIfSet (processing, actions.timeStretch != nullptr, 10, TRANS ("Time-stretch..."));
    addIfSet (processing, actions.separateStems != nullptr, 40, TRANS ("Separa dialoghi / musica / effetti..."));
    // The clip is tested before it is dereferenced. The item appears only for a clip recognised as
    // separated dialogue, not merely greyed for the rest.
    addIfSet (processing, clip != nullptr && isSeparatedDialogue (*clip) && actions.splitVoices != nullptr, 41,
              TRANS ("Dividi le voci in maschile e femminile..."));
    // With none of the processing callbacks set the submenu would be empty, so it is left out.
    if (processing.getNumItems() > 0)
        menu.addSubMenu (TRANS ("Elaborazione (offline)"), processing);

    // These items read the clip's envelope and sync point to decide whether they are enabled, so
    // they need the clip itself.
    if (clip != nullptr)
    {
        menu.addSeparator();
        menu.addItem (30, TRANS ("Cancella l'inviluppo di guadagno"), ! clip->env.empty());
        menu.addItem (31, TRANS ("Punto di sincronia: imposta alla testina"));
        menu.addItem (32, TRANS ("Punto di sincronia: togli"), clip->syncPointInside());
    }
    return result;
}

// Serves both an empty spot, with markerId 0, and a marker. The first two items are offered either
// way; the ones that change a marker are added only for a nonzero id.
TimelineMenus::Menu TimelineMenus::markerMenu (int markerId) const
{
    auto& engine = view.getEngine();
    Menu result;
    result.kind = Kind::marker;
    result.context.markerId = markerId;
    // Stored now so that the item adds its marker where the playhead is when the menu opens.
    result.context.playhead = view.playhead();
    auto& menu = result.menu;

    const bool loop = hasLoopRegion (engine);
    menu.addItem (1, TRANS ("Aggiungi marker alla testina"));
    menu.addItem (4, TRANS ("Marker di ciclo dalla regione di loop"), loop);

    if (markerId != 0)
    {
        const auto* marker = findMarkerIn (view.getProject(), markerId);
        // A marker that cannot be found counts as no cycle, which greys the two items that need
        // one.
        const bool cycle = marker != nullptr && marker->isCycle();
        menu.addSeparator();
        menu.addItem (5, TRANS ("Fai suonare in loop questo marker di ciclo"), cycle);
        menu.addItem (6, TRANS ("Imposta la fine del ciclo sulla regione di loop"), loop);
        menu.addItem (7, TRANS ("Trasforma in marker semplice"), cycle);
        menu.addItem (2, TRANS ("Rinomina..."));
        menu.addSubMenu (TRANS ("Colore"), colourMenu (100, TRANS ("Colore ")));
        menu.addItem (3, TRANS ("Elimina marker"));
    }
    return result;
}

// Enables each source of a range only when it exists: the loop region, the current cue, or a range
// already set for exporting and clearing. The cue's id is stored so that applyExportBar uses this
// same cue.
TimelineMenus::Menu TimelineMenus::exportBarMenu() const
{
    auto& project = view.getProject();
    auto& engine = view.getEngine();
    const auto& actions = view.getActions();
    Menu result;
    result.kind = Kind::exportBar;
    result.context.cueId = project.selection().currentCue;
    auto& menu = result.menu;

    const bool range = exportRangeSet (project);
    addIfSet (menu, actions.exportRange != nullptr, 1, TRANS ("Esporta l'intervallo..."), range);
    menu.addSeparator();
    menu.addItem (2, TRANS ("Imposta dalla regione di loop"), hasLoopRegion (engine));
    menu.addItem (3, TRANS ("Imposta dal cue ZEV selezionato"), project.cues().findCue (project.selection().currentCue) != nullptr);
    menu.addItem (4, TRANS ("Cancella l'intervallo"), range);
    return result;
}

//==============================================================================
void TimelineMenus::apply (TimelineContext::SafePointer safe, Kind kind, const Context& context, int result)
{
    // A menu dismissed without a choice reports 0, which is why no item uses that number. The view
    // is tested too, as it may have been deleted while the menu was open.
    if (result == 0 || safe == nullptr)
        return;

    auto& view = *safe;
    switch (kind)
    {
        case Kind::track: applyTrack (view, context, result); break;
        case Kind::group: applyGroup (view, context, result); break;
        case Kind::input: applyInput (view, context, result); break;
        case Kind::visibility: applyVisibility (view, context, result); break;
        case Kind::controls: applyControls (view, result); break;
        case Kind::clip: applyClip (view, context, result); break;
        case Kind::marker: applyMarker (view, context, result); break;
        case Kind::exportBar: applyExportBar (view, context, result); break;
    }
}

// Closes menus that are still open when their owner goes. Windows closed earlier have become null
// in the list and are skipped.
TimelineMenus::~TimelineMenus()
{
    for (auto& window : shown)
        if (window != nullptr)
        {
            window->setVisible (false);
            // The 0 reaches apply as a dismissed menu, so closing it this way carries out no item.
            window->exitModalState (0);   // the menu's own callback then deletes its window
        }
}

// Opens a built menu at the mouse without blocking, and remembers its window for the destructor.
// An empty menu is dropped here, which is how builders report that their track or group does not
// exist.
void TimelineMenus::show (Menu built)
{
    if (built.menu.getNumItems() == 0)
        return;

    // The callback owns the kind and the context, because built ends with this call while the menu
    // stays open. It holds the view through a safe pointer and does not capture this object.
    built.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&view.component()).withMousePosition(),
                              [safe = TimelineContext::SafePointer (&view), kind = built.kind,
                               context = std::move (built.context)] (int result) { apply (safe, kind, context, result); });

    // The menu's window is the modal component from the moment it is shown.
    shown.erase (std::remove_if (shown.begin(), shown.end(), [] (auto& w) { return w == nullptr; }), shown.end());
    // Must follow showMenuAsync directly, before another component can become modal, or the
    // destructor would close the wrong window.
    shown.emplace_back (juce::Component::getCurrentlyModalComponent());
}

} // namespace vesk
