#pragma once

#include "engine/AudioEngine.h"
#include "support/CallbackDriver.h"
#include "support/RenderFixtures.h"
#include "support/SyntheticDevice.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vesk::test
{


/** A mono asset holding a sine of the given level and period (in samples). */
inline std::shared_ptr<Asset> sineAsset (juce::int64 length, float level, double period)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "sine";
    asset->buffer.setSize (1, (int) length);
    for (int i = 0; i < (int) length; ++i)
        asset->buffer.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / period));
    return asset;
}

} // namespace vesk::test
