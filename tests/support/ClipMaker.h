#pragma once

#include "model/Clip.h"

#include <memory>

namespace vesk::test
{

/** A clip of asset placed at start, playing length samples from offset. Header only, so
    that the benchmarks make their clips with it too. */
inline Clip makeClip (juce::int64 id, std::shared_ptr<Asset> asset, juce::int64 start, juce::int64 length,
                      juce::int64 offset = 0)
{
    Clip c;
    c.id = id;
    c.asset = std::move (asset);
    c.start = start;
    c.length = length;
    c.offset = offset;
    return c;
}

} // namespace vesk::test
