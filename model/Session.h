#pragma once

#include "model/AdrCue.h"
#include "model/Marker.h"
#include "model/Track.h"
#include "model/VideoAsset.h"

#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vesk
{

/** The lanes of a track's clips by the first-free-lane rule: the clips taken by start
    (stably), each on the lowest lane whose last clip ends at or before its start. Writes
    one lane a clip, in the clips' order, into lanes and returns the number of lanes (0
    without clips). The playback copy and the timeline both place takes with it. */
int assignClipLanes (const std::vector<Clip>& clips, std::vector<int>& lanes);

/** Working memory of the lane pass, kept by a caller that places lanes again and again:
    once it has grown to the largest track, a pass allocates nothing. */
struct LaneScratch
{
    std::vector<size_t> order;
    std::vector<juce::int64> laneEnds;
    std::vector<int> lanes;
};

/** assignClipLanes with the scratch's memory; the lanes are left in scratch.lanes. */
int assignClipLanes (const std::vector<Clip>& clips, LaneScratch& scratch);

/** The whole session as one plain value. Copies share the picture, the seven bus strips
    and (through the tracks) the strips, frozen renders and assets; everything else is
    copied deeply. The project edits one value; published copies are immutable. */
struct Session
{
    static constexpr int numAuxBuses = 2;
    static constexpr int numGroupBuses = 4;

    Session();

    double sampleRate = 48000.0;
    std::vector<Track> tracks;
    std::vector<TrackGroup> trackGroups;
    std::vector<Marker> markers;
    std::vector<AdrCue> adrCues;
    std::shared_ptr<VideoAsset> video;
    std::shared_ptr<TrackLive> master;
    std::array<std::shared_ptr<TrackLive>, numAuxBuses> aux;
    std::array<std::shared_ptr<TrackLive>, numGroupBuses> groups;

    /** Automation modes (track id, mode) the tracks' live strips take again when this copy
        becomes the session through undo or redo. An edit that switches a mode as part of
        its work (ducking, levelling) notes the old mode on its undo step; undo and redo
        swap the noted modes. Empty in the project's current session; never saved. */
    std::vector<std::pair<int, int>> autoModesToRestore;

    /** Rewrites xfadeIn, xfadeOut and xfadeLinear of every clip from the overlaps of
        unmuted clips on each track. */
    void computeCrossfades();

    /** Puts every clip of every track on the lowest lane free at its start. */
    void assignLanes();
    void assignLanes (LaneScratch& scratch);

    /** Makes this session what a copy of source with crossfades and lanes computed would
        be, rewriting only what differs: a track whose clips are unchanged keeps its clip
        list with their lanes and crossfades. For the project's recycled published copies,
        which nobody else holds. When changedTracks names (by id) every track that changed
        since this copy was last made like source, and the tracks are the same ones in the
        same order, only those are read. */
    void refreshFrom (const Session& source, const std::vector<int>* changedTracks = nullptr);

    /** True when any strip (master, aux buses, group buses, then the tracks) holds an
        external plug-in that is not bypassed. Not for the audio thread. */
    bool hasExternalInserts() const;

    /** Fills out with a copy for an offline render: the same rate, tracks, markers and
        ZEV cues (no track groups, no video), crossfades and lanes recomputed, each track
        and bus with a fresh strip that holds the same settings and, as its chain, each
        insert as its description, bypass flag, error and maker with the state its live
        instance has now (InsertSlot::currentState) and no processor. What the user changes
        afterwards (a fader, a plug-in's knob) does not reach the copy, and a render of the
        copy makes instances of its own (engine/RenderGraph.h). The states of plug-ins that
        live on the message thread are read there (the call waits for it when made
        elsewhere). Not for the audio thread. */
    void cloneForRender (Session& out) const;

    /** Fills out with a copy for a save on another thread: everything as it is, but no
        video asset, and each track and bus with a fresh strip holding the same settings,
        pending inserts and, as its chain, each insert as its description with its present
        state (as cloneForRender). Message thread. */
    void cloneForSave (Session& out) const;

    /** Removes the automation inside the handle spans of the given clips on editable
        tracks and pins each touched lane at the span edges; new point ids come from
        nextPointId. */
    void removeAutomationUnderClips (const std::set<juce::int64>& clipIds, double rate, int& nextPointId);
};

/** True when both lists hold the same clips with the same fields an edit sets; the fields
    derived from them (lanes, crossfades) are not compared. */
bool sameClips (const std::vector<Clip>& a, const std::vector<Clip>& b) noexcept;

/** True when both lists hold the same points (ids, times and values). */
bool samePoints (const std::vector<AutoPoint>& a, const std::vector<AutoPoint>& b) noexcept;

} // namespace vesk
