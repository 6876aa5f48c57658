#pragma once

#include "media/Asset.h"
#include "model/ProjectLinks.h"

#include <cmath>
#include <functional>
#include <memory>

namespace bench
{

/** Hands each copy a project publishes to a function. */
struct Published : vesk::SessionListener
{
    explicit Published (std::function<void (std::shared_ptr<const vesk::Session>)> f) : take (std::move (f)) {}
    void sessionPublished (std::shared_ptr<const vesk::Session> s) override { take (std::move (s)); }

    std::function<void (std::shared_ptr<const vesk::Session>)> take;
};

/** A transport standing still or playing at a position the benchmark moves. */
struct BenchTransport : vesk::TransportView
{
    bool playing = false;
    juce::int64 position = 0;

    bool isPlaying() const override { return playing; }
    juce::int64 nextPosition() const override { return position; }
};

/** 61 s of stereo noise at 48 kHz under a slow swell, with louder bursts four times a
    second, so that the dynamics of the strips keep working. Made once. */
inline std::shared_ptr<vesk::Asset> swellingNoise()
{
    static const auto asset = []
    {
        constexpr double rate = 48000.0;
        auto a = std::make_shared<vesk::Asset>();
        const int length = (int) rate * 61;
        a->buffer.setSize (2, length);
        juce::Random random (7);
        for (int i = 0; i < length; ++i)
        {
            const float swell = 0.1f + 0.4f * (float) (0.5 + 0.5 * std::sin (i * 2.0 * 3.14159265 / 96000.0));
            const float burst = (i % 24000) < 600 ? 3.0f : 1.0f;
            for (int ch = 0; ch < 2; ++ch)
                a->buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * swell * burst);
        }
        return a;
    }();
    return asset;
}

} // namespace bench
