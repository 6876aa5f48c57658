#pragma once

#include "base/JsonWriter.h"
#include "model/SessionCopy.h"
#include "model/Track.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vesk
{

/** Writers of the session file's track and clip objects, keys in file order; keys with a
    condition are left out when it does not hold. Media paths are the files' full paths,
    as paths gives them when it names the asset. Message thread, or any thread for the
    tracks of a SessionCopy (the strip's inserts are read under its chain lock). */

/** The clip array of a track or a version. */
juce::var clipsToVar (const std::vector<Clip>& clips, const MediaPaths* paths = nullptr);

/** The track object: flags, look, strip with inserts, compressor and EQ, the four
    automation lanes, clips, versions. Without lanePoints, each lane is an empty array in
    its place, for a writer that writes the points itself (laneUnder, writeLane). */
juce::var trackToVar (const Track& track, const MediaPaths* paths = nullptr, bool lanePoints = true);

/** Calls visit with every media path trackToVar writes for the track, empty ones
    included: the files of its clips, of the clips of its versions but the active one
    (whose clips are the track's own), and of its frozen render. */
void forEachMediaPath (const Track& track, const MediaPaths* paths, const std::function<void (const juce::String&)>& visit);

/** The track's automation lane written under key in its object, or null for another key. */
const std::vector<AutoPoint>* laneUnder (const Track& track, const juce::Identifier& key);

/** The lane's array as trackToVar has it, [time, value] a point, written straight to json. */
void writeLane (JsonWriter& json, const std::vector<AutoPoint>& lane);

} // namespace vesk
