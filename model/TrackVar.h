#pragma once

#include "model/Track.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

/** Writers of the session file's track and clip objects, keys in file order; keys with a
    condition are left out when it does not hold. Media paths are the files' full paths.
    Message thread (the strip's inserts are read under its chain lock). */

/** The clip array of a track or a version. */
juce::var clipsToVar (const std::vector<Clip>& clips);

/** The track object: flags, look, strip with inserts, compressor and EQ, the four
    automation lanes, clips, versions. */
juce::var trackToVar (const Track& track);

} // namespace vesk
