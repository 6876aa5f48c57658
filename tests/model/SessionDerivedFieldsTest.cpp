/*
 * Checks what assignLanes and computeCrossfades work out from the positions of clips: the lane a
 * clip is given when it overlaps others, and the length and shape of the fade between two
 * overlapping clips. The sessions are built in memory and the passes are called directly. Both
 * write their results into the clips, which are then read by their place in the list, so neither
 * pass may reorder them.
 */
#include "model/Session.h"
#include "support/AllocationCounter.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// One second in samples at 48000 Hz, the unit of the positions and lengths here.
constexpr juce::int64 sec = 48000;

// Takes its own copy of the clips, so results must be read from the returned session and not from
// the list passed in.
Session oneTrack (std::vector<Clip> clips)
{
    Session s;
    Track t;
    t.id = 1;
    t.clips = std::move (clips);
    s.tracks.push_back (std::move (t));
    return s;
}
} // namespace

// A clip's end does not belong to it. In the first row the second clip overlaps the first and
// takes lane 1, while the third starts at 10 s, just where the first ends, and goes back to lane
// 0.
TEST (SessionLanes, OverlapsOpenNewLanesAndTouchingClipsShareOne)
{
    auto a = test::makeAsset ("a", 20 * sec);
    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::int64, juce::int64>> clips;   // start, length
        // By place in the list, not by time: in the second row the clip from 5 s to 15 s is last
        // in the list, so its lane 1 is last too.
        std::vector<int> lanes;
    };
    const Case cases[] = {
        { "0-10, 5-15, 10-20", { { 0, 10 * sec }, { 5 * sec, 10 * sec }, { 10 * sec, 10 * sec } }, { 0, 1, 0 } },
        { "list order differs from time order", { { 10 * sec, 10 * sec }, { 0, 10 * sec }, { 5 * sec, 10 * sec } }, { 0, 0, 1 } },
        { "no overlaps", { { 0, sec }, { 2 * sec, sec }, { sec, sec } }, { 0, 0, 0 } },
        { "three stacked", { { 0, 9 * sec }, { sec, 9 * sec }, { 2 * sec, 9 * sec } }, { 0, 1, 2 } },
        { "equal starts keep list order", { { 0, sec }, { 0, sec } }, { 0, 1 } },
    };

    for (auto& c : cases)
    {
        std::vector<Clip> clips;
        for (size_t i = 0; i < c.clips.size(); ++i)
            clips.push_back (test::makeClip ((juce::int64) i + 1, a, c.clips[i].first, c.clips[i].second));

        auto s = oneTrack (clips);
        s.assignLanes();
        for (size_t i = 0; i < c.lanes.size(); ++i)
            EXPECT_EQ (s.tracks[0].clips[i].lane, c.lanes[i]) << c.name << ", clip " << i;
    }
}

TEST (SessionLanes, APassWithKeptScratchAllocatesNothingTheSecondTime)
{
    // If the counter could not see allocations, the zeros expected below would prove nothing.
    ASSERT_TRUE (test::allocationCounterSeesMalloc());

    // Tracks of different sizes and lane counts, the largest in the middle
    auto a = test::makeAsset ("a", 20 * sec);
    Session s;
    juce::int64 id = 1;
    for (const int count : { 3, 40, 0, 7 })
    {
        Track track;
        track.id = (int) id;
        for (int i = 0; i < count; ++i)
            track.clips.push_back (test::makeClip (id++, a, (i % 5) * sec / 2, sec * (1 + i % 3)));
        s.tracks.push_back (track);
    }

    // The first pass lets the scratch grow to what this session needs; only the second is held to
    // zero allocations.
    LaneScratch scratch;
    s.assignLanes (scratch);
    // A copy whose lanes come from the overload without kept scratch, used as the expected result.
    auto fresh = s;
    fresh.assignLanes();

    // Wipes the first pass's lanes, so the comparison can succeed only if the watched pass writes
    // them again.
    for (auto& track : s.tracks)
        for (auto& clip : track.clips)
            clip.lane = -1;

    test::resetAllocationCounts();
    {
        // The inner scope ends the watch before the checks, so that what they allocate themselves
        // is not counted.
        test::ScopedAllocationWatch watch;
        s.assignLanes (scratch);
    }
    EXPECT_EQ (test::allocationCount(), 0);
    EXPECT_EQ (test::freeCount(), 0);

    for (size_t t = 0; t < s.tracks.size(); ++t)
        for (size_t i = 0; i < s.tracks[t].clips.size(); ++i)
            EXPECT_EQ (s.tracks[t].clips[i].lane, fresh.tracks[t].clips[i].lane) << "track " << t << ", clip " << i;
    // The track of 40 clips does use further lanes, so the comparison above is not just between
    // zeros.
    EXPECT_GT (fresh.tracks[1].clips[4].lane, 0);
}

TEST (SessionCrossfades, OverlapsOfDifferentAndContinuingAudio)
{
    auto a = test::makeAsset ("a", 20 * sec);
    auto b = test::makeAsset ("b", 20 * sec);

    struct Case
    {
        const char* name;
        Clip first, second;
        // Expected as the fade out of the first clip and the fade in of the second alike.
        juce::int64 xfade;
        bool linear;
    };

    auto shaped = [] (Clip c, int shape) { c.xShape = shape; return c; };
    auto muted = [] (Clip c) { c.muted = true; return c; };

    // Two clips of one asset continue each other when both play the same sample at the same
    // moment: the second starts at sec - 4800 with that same offset. Equal signals keep their
    // level under linear gains that add up to one, while different audio gets equal power. A clip
    // that ends inside the other gets no fade, but one that ends together with it does, here half
    // a second. Where there is no fade, the linear flag is false.
    const Case cases[] = {
        { "different files overlap by 4800", test::makeClip (1, a, 0, sec), test::makeClip (2, b, sec - 4800, sec), 4800, false },
        { "same asset continuing its offsets", test::makeClip (1, a, 0, sec), test::makeClip (2, a, sec - 4800, sec, sec - 4800), 4800, true },
        { "same asset with a jump", test::makeClip (1, a, 0, sec), test::makeClip (2, a, sec - 4800, sec, 0), 4800, false },
        { "xShape 1 forces linear", test::makeClip (1, a, 0, sec), shaped (test::makeClip (2, b, sec - 4800, sec), 1), 4800, true },
        { "xShape 2 forces equal-power", test::makeClip (1, a, 0, sec),
          shaped (test::makeClip (2, a, sec - 4800, sec, sec - 4800), 2), 4800, false },
        { "xShape of the earlier clip does not decide", shaped (test::makeClip (1, a, 0, sec), 1),
          test::makeClip (2, b, sec - 4800, sec), 4800, false },
        { "muted later clip", test::makeClip (1, a, 0, sec), muted (test::makeClip (2, b, sec - 4800, sec)), 0, false },
        { "muted earlier clip", muted (test::makeClip (1, a, 0, sec)), test::makeClip (2, b, sec - 4800, sec), 0, false },
        { "wholly contained", test::makeClip (1, a, 0, 2 * sec), test::makeClip (2, b, sec / 2, sec / 2), 0, false },
        { "equal starts", test::makeClip (1, a, 0, sec), test::makeClip (2, b, 0, 2 * sec), 0, false },
        { "touching", test::makeClip (1, a, 0, sec), test::makeClip (2, b, sec, sec), 0, false },
        { "ends together", test::makeClip (1, a, 0, sec), test::makeClip (2, b, sec / 2, sec / 2), sec / 2, false },
    };

    for (auto& c : cases)
    {
        auto s = oneTrack ({ c.first, c.second });
        // stale derived values must be rewritten
        s.tracks[0].clips[0].xfadeIn = 77;
        s.tracks[0].clips[1].xfadeOut = 77;
        s.computeCrossfades();

        auto& first = s.tracks[0].clips[0];
        auto& second = s.tracks[0].clips[1];
        EXPECT_EQ (first.xfadeOut, c.xfade) << c.name;
        EXPECT_EQ (second.xfadeIn, c.xfade) << c.name;
        // The outer sides have no neighbour, so the 77 written above must be replaced by zero and
        // not left alone.
        EXPECT_EQ (first.xfadeIn, 0) << c.name;
        EXPECT_EQ (second.xfadeOut, 0) << c.name;
        EXPECT_EQ (first.xfadeLinear, c.linear) << c.name;
        EXPECT_EQ (second.xfadeLinear, c.linear) << c.name;
    }
}

TEST (SessionCrossfades, LargestOverlapWinsAndListOrderDoesNotMatter)
{
    auto a = test::makeAsset ("a", 20 * sec);
    auto b = test::makeAsset ("b", 20 * sec);
    auto c = test::makeAsset ("c", 20 * sec);

    // clip 3 starts inside both 1 and 2: each fade is the largest overlap of its pairs
    auto s = oneTrack ({ test::makeClip (3, c, 8 * sec, 10 * sec),
                         test::makeClip (1, a, 0, 10 * sec),
                         test::makeClip (2, b, 6 * sec, 10 * sec) });
    s.computeCrossfades();

    // In list order these are clips 3, 1 and 2, at 8-18 s, 0-10 s and 6-16 s. Clips 1 and 2
    // overlap by 4 s, 1 and 3 by 2 s, 2 and 3 by 8 s, and the side of a clip that takes part in
    // two pairs keeps the larger.
    auto& clips = s.tracks[0].clips;
    EXPECT_EQ (clips[0].xfadeIn, 8 * sec) << "overlaps of 2 s (with 1) and 8 s (with 2)";
    EXPECT_EQ (clips[1].xfadeOut, 4 * sec) << "overlaps of 4 s (with 2) and 2 s (with 3)";
    EXPECT_EQ (clips[2].xfadeIn, 4 * sec);
    EXPECT_EQ (clips[2].xfadeOut, 8 * sec);
}

TEST (SessionCrossfades, TracksAreIndependent)
{
    auto a = test::makeAsset ("a", 20 * sec);
    Session s;
    for (int t = 0; t < 2; ++t)
    {
        Track track;
        track.id = t + 1;
        // The clips run from 0 to 1 s and from 0.5 to 1.5 s. On a single track they would overlap
        // by half a second and need a second lane.
        track.clips.push_back (test::makeClip (t + 1, a, t * sec / 2, sec));
        s.tracks.push_back (track);
    }
    s.computeCrossfades();
    s.assignLanes();
    for (auto& t : s.tracks)
    {
        EXPECT_EQ (t.clips[0].xfadeIn, 0);
        EXPECT_EQ (t.clips[0].xfadeOut, 0);
        EXPECT_EQ (t.clips[0].lane, 0);
    }
}
