#pragma once

#include "media/Asset.h"

#include <memory>
#include <vector>

namespace vesk
{

/** One point of a clip's gain envelope: a source position inside the asset and a gain in dB. */
struct EnvPoint
{
    juce::int64 time = 0;
    float value = 0.0f;
};

/** A stretch of an asset placed on a track. Copied by value; the asset is shared.
    `lane`, `xfadeIn`, `xfadeOut` and `xfadeLinear` are derived on every published copy. */
struct Clip
{
    juce::int64 id = 0;
    std::shared_ptr<Asset> asset;
    juce::int64 start = 0;
    juce::int64 offset = 0;
    juce::int64 length = 0;
    float gainDb = 0.0f;
    juce::int64 fadeIn = 0;
    juce::int64 fadeOut = 0;
    int cueId = 0;
    int takeNo = 0;
    bool muted = false;
    bool invert = false;
    int xShape = 0;     // 0 automatic, 1 always linear, 2 always equal-power
    int lane = 0;
    juce::String name;
    std::vector<EnvPoint> env;
    juce::int64 sync = -1;
    int rating = 0;
    bool rejected = false;
    juce::int64 xfadeIn = 0;
    juce::int64 xfadeOut = 0;
    bool xfadeLinear = false;

    juce::int64 end() const noexcept { return start + length; }

    /** True when the sync point lies in the part of the asset the clip plays. */
    bool syncPointInside() const noexcept { return offset <= sync && sync < offset + length; }
};

} // namespace vesk
