#pragma once

#include "media/Asset.h"
#include "model/VoiceSegment.h"

#include <array>
#include <memory>
#include <vector>

namespace vesk::stems
{

/** The stems separated from one clip: dialogue, music (M&E in two-stem mode) and
    effects, each covering the clip's played range, null when not produced. */
struct ClipResult
{
    juce::int64 clipId = 0;
    std::array<std::shared_ptr<Asset>, 3> stems;
    std::vector<voices::Segment> voices;   // of the dialogue stem, when a voice split was asked
};

} // namespace vesk::stems
