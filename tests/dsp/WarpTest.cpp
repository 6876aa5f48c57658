/*
 * Anchors pair a source sample position with a target position, and these tests fix how such pairs
 * bend a clip's timeline. Raw anchors go through buildMap, which sorts them, drops some and limits
 * others; the resulting map then drives mapPosition for single positions and render for audio.
 * Expected positions are exact sample counts at 48 kHz.
 */
#include "dsp/Warp.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 clipLength = 480000;

using Points = std::vector<std::pair<juce::int64, juce::int64>>;

Points pointsOf (const std::vector<warp::Anchor>& map)
{
    Points p;
    for (auto& a : map)
        p.emplace_back (a.source, a.target);
    return p;
}

// A click every 10 ms over silence, each click a few samples of its own shape.
juce::AudioBuffer<float> clickTrain (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    b.clear();
    for (int i = 0; i < samples; i += 480)
        for (int k = 0; k < 4 && i + k < samples; ++k)
        {
            b.setSample (0, i + k, 0.8f - 0.2f * (float) k);
            b.setSample (1, i + k, -0.5f + 0.1f * (float) k);
        }
    return b;
}
} // namespace

TEST (Warp, BuildMapKeepsOnlyValidPoints)
{
    struct Case
    {
        const char* name;
        std::vector<warp::Anchor> anchors;
        Points expected;
    };

    // Points too close to an edge or a neighbour are dropped: 97000 loses to 96000 although it is
    // listed first, because spacing is judged in sorted order. Extreme targets are limited
    // instead: 96000 / 4 = 24000 and 96000 * 4 = 384000.
    const Case cases[] = {
        { "too near the start", { { 2000, 2500 } }, {} },
        { "too near the end", { { 478000, 470000 } }, {} },
        { "too near the previous point keeps the first", { { 97000, 98000 }, { 96000, 100000 } }, { { 96000, 100000 } } },
        { "target below a quarter of the source", { { 96000, 0 } }, { { 96000, 24000 } } },
        { "target above four times the source", { { 96000, 500000 } }, { { 96000, 384000 } } },
        { "unsorted anchors are sorted", { { 300000, 310000 }, { 96000, 120000 } }, { { 96000, 120000 }, { 300000, 310000 } } },
    };

    for (auto& c : cases)
        EXPECT_EQ (pointsOf (warp::buildMap (c.anchors, clipLength, rate)), c.expected) << c.name;
}

TEST (Warp, MapPositionIsLinearBetweenPointsAndKeepsTheLastShift)
{
    // Up to the anchor the slope is 120000 / 96000 = 1.25, so 48000 gives 60000. Past it the shift
    // stays at 24000, and positions beyond the clip count as its end: 500000 gives 480000 + 24000.
    const std::vector<warp::Anchor> map { { 96000, 120000 } };
    const std::pair<juce::int64, juce::int64> cases[] = {
        { 0, 0 }, { 48000, 60000 }, { 96000, 120000 }, { 200000, 224000 }, { 480000, 504000 }, { 500000, 504000 },
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ (warp::mapPosition (map, clipLength, x), expected) << "position " << x;

    EXPECT_EQ (warp::mapPosition ({}, clipLength, 1234), 1234);
    EXPECT_EQ (warp::mapPosition ({}, clipLength, 600000), clipLength);
}

TEST (Warp, RenderMovesMaterialAfterAnAnchorWithoutDeformingIt)
{
    const auto source = clickTrain (200000);
    const int start = 1000, length = 150000;

    const auto same = warp::render (source, start, length, {}, rate);
    ASSERT_EQ (same.getNumSamples(), length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (same.getSample (ch, i), source.getSample (ch, start + i)) << "empty map, sample " << i;

    // 1.0 s moves to 1.2 s: the first second is stretched, everything after it only moves.
    const auto map = warp::buildMap ({ { 48000, 57600 } }, length, rate);
    ASSERT_EQ (map.size(), 1u);
    const auto out = warp::render (source, start, length, map, rate);
    ASSERT_EQ (out.getNumSamples(), length + 9600);

    // Exact equality is required only from 192 samples (4 ms) past the anchor's target, which
    // leaves room for the join. Output sample 57792 must equal source sample 1000 + 57792 - 9600 =
    // 49192.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 57600 + 192; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), source.getSample (ch, start + i - 9600)) << "channel " << ch << ", sample " << i;

    // The stretched part still holds clicks, not silence.
    EXPECT_GT (out.getMagnitude (0, 0, 57600), 0.3f);
}
