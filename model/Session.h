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

    /** Removes the automation inside the handle spans of the given clips on editable
        tracks and pins each touched lane at the span edges; new point ids come from
        nextPointId. */
    void removeAutomationUnderClips (const std::set<juce::int64>& clipIds, double rate, int& nextPointId);
};

} // namespace vesk
