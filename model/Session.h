#pragma once

#include "model/AdrCue.h"
#include "model/Marker.h"
#include "model/Track.h"
#include "model/VideoAsset.h"

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace vesk
{

/** The lanes of a track's clips by the first-free-lane rule: the clips taken by start
    (stably), each on the lowest lane whose last clip ends at or before its start. Writes
    one lane a clip, in the clips' order, into lanes and returns the number of lanes (0
    without clips). The playback copy and the timeline both place takes with it. */
int assignClipLanes (const std::vector<Clip>& clips, std::vector<int>& lanes);

/** The whole session as one plain value. Copies share the picture, the seven bus strips
    and (through the tracks) the live strips, frozen renders and assets; everything
    else is copied deeply. The project edits one value; published copies are immutable. */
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

    /** Rewrites xfadeIn, xfadeOut and xfadeLinear of every clip from the overlaps of
        unmuted clips on each track. */
    void computeCrossfades();

    /** Puts every clip of every track on the lowest lane free at its start. */
    void assignLanes();

    /** Makes this session what a copy of source with crossfades and lanes computed would
        be, rewriting only what differs: a track whose clips are unchanged keeps its clip
        list with their lanes and crossfades. For the project's recycled published copies,
        which nobody else holds. */
    void refreshFrom (const Session& source);

    /** Largest delay, in samples, that delay compensation and track delays apply. */
    static constexpr int maxCompensation = 32767;

    /** Latency that delay compensation counts for a track: the latency of its sounding
        inserts (none while a frozen render stands in for them) plus, with its limiter on,
        the limiter's latency at rate; at most maxCompensation. From the audio thread the
        chain is only try-locked (0 when busy). */
    static int trackLatency (const Track& track, double rate, bool fromAudioThread) noexcept;

    /** Latency of a bus strip's sounding inserts, at most maxCompensation. */
    static int busLatency (const TrackLive& bus, bool fromAudioThread) noexcept;

    /** The session's compensation latency: the largest track latency plus the largest
        aux or group bus latency, as a render with compensation on would find it. Waits for
        the chain locks, so never call it from the audio thread. */
    int latencySamples() const;

    /** True when any strip (master, aux buses, group buses, then the tracks) holds an
        external plug-in that is not bypassed. Not for the audio thread. */
    bool hasExternalInserts() const;

    /** Gives render memory (TrackLive::prepareRenderMemory) to the aux and group buses
        and to every track that can sound: one with clips or a frozen render, or an armed
        or monitored input. Tracks with nothing to play get none, so that memory follows
        what the session holds. A strip keeps its memory once made. The renderers call it
        before a session reaches them (AudioEngine::setSession, cloneForRender); a track
        armed or monitored later is given its memory when the session is next published.
        Not for the audio thread. */
    void prepareRenderMemory() const;

    /** Fills out with a copy for an offline render: the same rate, tracks, markers and
        ZEV cues (no track groups, no video), each track and bus with a fresh strip holding
        the same settings and sharing the same insert chain, crossfades and lanes
        recomputed, render memory prepared. Meters, ramps, limiters, compressors and delay
        lines of the copy start fresh, while its plug-in instances are the live ones. Not
        for the audio thread. */
    void cloneForRender (Session& out) const;

    /** Removes the automation inside the handle spans of the given clips on editable
        tracks and pins each touched lane at the span edges; new point ids come from
        nextPointId. */
    void removeAutomationUnderClips (const std::set<juce::int64>& clipIds, double rate, int& nextPointId);
};

} // namespace vesk
