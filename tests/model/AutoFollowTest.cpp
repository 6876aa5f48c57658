/*
 * Moves and trims clips over automation curves and checks that the curve under a clip travels with
 * it while the rest of each lane keeps its values. An edit takes a snapshot with
 * captureAutoFollow, changes the clip, then hands the snapshot to followAutomation, which works
 * out the moves itself, or to moveAutomationWithClips, which is told them. The carried region is
 * the clip plus a handle of up to 1 s on each side, as clipHandleSpan gives it. The snapshot has
 * to be taken before the clip changes, because it holds the old curves and positions.
 */
#include "model/Automation.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

using Curve = std::vector<std::pair<juce::int64, float>>;

// Drops the point ids, so two lanes count as equal when times and values match even if their
// points were made anew.
Curve curveOf (const std::vector<AutoPoint>& lane)
{
    Curve c;
    for (auto& p : lane)
        c.emplace_back (p.time, p.value);
    return c;
}

// Keeps the order given, so callers list points by rising time. Ids count up from firstId and are
// unique within one lane only; two lanes built with the default share ids.
std::vector<AutoPoint> lane (const Curve& c, int firstId = 1000)
{
    std::vector<AutoPoint> points;
    for (auto& [t, v] : c)
        points.push_back ({ firstId++, t, v });
    return points;
}

// Track 0: a clip at 10..12 s with a dip under it; a second clip far away.
struct Fixture
{
    Fixture()
    {
        // The curve falls from 0 to -10 at the clip's start, dips to -20 in its middle and is back
        // at -10 at its end. With 1 s handles the region is 9 s to 13 s, where the lane reads -9
        // and -8.75.
        auto& p = *f.project;
        asset = test::makeAsset ("a", 4 * sec);
        auto& t = fieldsOf (p).session.tracks[0];
        t.clips.push_back (test::makeClip (1, asset, 10 * sec, 2 * sec));
        t.clips.push_back (test::makeClip (2, asset, 30 * sec, 2 * sec));
        t.volAuto = lane ({ { 0, 0.0f }, { 10 * sec, -10.0f }, { 11 * sec, -20.0f }, { 12 * sec, -10.0f }, { 20 * sec, 0.0f } });
        fieldsOf (p).nextClipId = 10;
    }

    // An edit as the clip operations make it: undo copy, snapshot, move, follow, commit.
    void moveClip (juce::int64 id, juce::int64 newStart, int toTrack = -1)
    {
        auto& p = *f.project;
        // The undo copy comes before any change, so that one undo brings back both the clip's
        // place and the curve.
        p.pushUndo();
        const auto snapshot = p.clips().captureAutoFollow();
        int index = -1;
        // A copy, not a reference: the erase below removes the stored clip, and the copy is what
        // goes to the other track. index receives the clip's present track.
        auto clip = *p.findClip (id, &index);
        if (toTrack >= 0 && toTrack != index)
        {
            auto& from = fieldsOf (p).session.tracks[(size_t) index].clips;
            from.erase (std::remove_if (from.begin(), from.end(), [id] (const Clip& c) { return c.id == id; }), from.end());
            clip.start = newStart;
            fieldsOf (p).session.tracks[(size_t) toTrack].clips.push_back (clip);
        }
        else
        {
            writableClip (p, id)->start = newStart;
        }
        // Must run after the move and before the commit: it compares the session as it now stands
        // with the snapshot, and its curve changes belong to the same undo step.
        p.clips().followAutomation (snapshot);
        p.commit();
    }

    // Owns the project that the tests reach as fx.f.project.
    test::PublishingProject f;
    std::shared_ptr<Asset> asset;
};
} // namespace

TEST (AutoFollow, MovedClipCarriesItsCurveAndUndoRestoresBoth)
{
    Fixture fx;
    auto& p = *fx.f.project;
    const auto before = curveOf (p.session().tracks[0].volAuto);

    fx.moveClip (1, 14 * sec);   // 4 s later; handles of 1 s on both sides (neighbour far away)

    const auto& vol = p.session().tracks[0].volAuto;
    // the old place keeps the curve's values at the old span edges (9 s and 13 s)
    EXPECT_FLOAT_EQ (automationValueAt (vol, 9 * sec), -9.0f);
    // the dip moved by 4 s
    EXPECT_FLOAT_EQ (automationValueAt (vol, 15 * sec), -20.0f);
    EXPECT_FLOAT_EQ (automationValueAt (vol, 14 * sec), -10.0f);
    EXPECT_FLOAT_EQ (automationValueAt (vol, 16 * sec), -10.0f);
    // lanes stay sorted and every point has its own id
    std::set<int> ids;
    // The carried points and the ones added at the region's edges share the lane with the old
    // points, so a reused id or a point put in out of order would show here.
    for (size_t i = 0; i < vol.size(); ++i)
    {
        ids.insert (vol[i].id);
        if (i > 0)
            EXPECT_LE (vol[i - 1].time, vol[i].time);
    }
    EXPECT_EQ (ids.size(), vol.size());

    p.undo();
    EXPECT_EQ (curveOf (p.session().tracks[0].volAuto), before);
    EXPECT_EQ (p.findClip (1)->start, 10 * sec);
}

TEST (AutoFollow, MovingWithoutCurveNearbyChangesNothing)
{
    Fixture fx;
    auto& p = *fx.f.project;
    // A lane on a track that takes no part in the move, to show that it isn't touched.
    fieldsOf (p).session.tracks[1].panAuto = lane ({ { 0, 0.5f } });
    const auto before = p.clips().captureAutoFollow();

    // The handles reach from 29 s to 33 s before the move and from 39 s to 43 s after it. The last
    // volume point is at 20 s, so both stretches are flat at 0 and there is no shape to carry.
    fx.moveClip (2, 40 * sec);   // no point within its handles
    for (size_t t = 0; t < p.session().tracks.size(); ++t)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ (curveOf (automationLane (p.session().tracks[t], l)), curveOf (before.trackLanes[t][(size_t) l]))
                << "track " << t << " lane " << l;
}

// The drag passes over track 2, which has a curve of its own. If a step built on the result of the
// one before, pieces of the carried curve would stay behind there.
TEST (AutoFollow, DraggedAwayAndBackInOneDragLeavesEveryLane)
{
    Fixture fx;
    auto& p = *fx.f.project;
    fieldsOf (p).session.tracks[2].volAuto = lane ({ { 5 * sec, -3.0f }, { 25 * sec, -6.0f } });
    const auto snapshot = p.clips().captureAutoFollow();

    // a drag: every step rebuilds from the snapshot
    for (juce::int64 start : { 12 * sec, 20 * sec, 3 * sec })
    {
        writableClip (p, 1)->start = start;
        // The record gives the clip's id, its old track, start and end, then the new track and
        // start. The clip itself stays on track 0 here; the record alone sends the curve to track
        // 2.
        p.clips().moveAutomationWithClips (snapshot, { { 1, 0, 10 * sec, 12 * sec, 2, start } });
    }
    writableClip (p, 1)->start = 10 * sec;
    // The same track and start as at the beginning: a move by nothing, which must also clear what
    // the earlier steps wrote to track 2.
    p.clips().moveAutomationWithClips (snapshot, { { 1, 0, 10 * sec, 12 * sec, 0, 10 * sec } });

    for (size_t t = 0; t < p.session().tracks.size(); ++t)
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ (curveOf (automationLane (p.session().tracks[t], l)), curveOf (snapshot.trackLanes[t][(size_t) l]))
                << "track " << t << " lane " << l;
}

TEST (AutoFollow, CurveTravelsToAnotherTrack)
{
    Fixture fx;
    auto& p = *fx.f.project;
    fieldsOf (p).session.tracks[1].volAuto = lane ({ { 0, -30.0f } });   // flat destination curve

    fx.moveClip (1, 40 * sec, 1);

    const auto& src = p.session().tracks[0].volAuto;
    const auto& dst = p.session().tracks[1].volAuto;
    // The original edge values are -9 at 9 s and -8.75 at 13 s, so the middle should read -8.875
    // and no longer the -20 of the dip.
    EXPECT_FLOAT_EQ (automationValueAt (src, 11 * sec), automationValueAt (src, 9 * sec) + (automationValueAt (src, 13 * sec) - automationValueAt (src, 9 * sec)) * 0.5f)
        << "the old place is a straight line between its edge values";
    // The dip at 11 s moves by 30 s along with the clip.
    EXPECT_FLOAT_EQ (automationValueAt (dst, 41 * sec), -20.0f);
    // The carried region is 39 s to 43 s. One sample outside it the flat -30 must hold, so the
    // change of value happens within a single sample.
    EXPECT_FLOAT_EQ (automationValueAt (dst, 39 * sec - 1), -30.0f) << "the destination keeps its value outside";
    EXPECT_FLOAT_EQ (automationValueAt (dst, 43 * sec + 1), -30.0f);
}

TEST (AutoFollow, HandleSpansShrinkForUnmutedNeighboursOnly)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    auto a = test::makeAsset ("a", sec);
    auto& t = fieldsOf (p).session.tracks[0];

    struct Case { const char* name; juce::int64 nStart, nLength; bool muted; juce::int64 from, to; };
    // The measured clip is at 10 s to 12 s. A gap too small for a full handle is shared: 1000
    // samples after the clip leave 500, and 600 before it leave 300. An overlapping neighbour
    // leaves no handle on its side, and a muted one doesn't count.
    const Case cases[] = {
        { "far neighbour", 20 * sec, sec, false, 9 * sec, 13 * sec },
        { "close neighbour after", 12 * sec + 1000, sec, false, 9 * sec, 12 * sec + 500 },
        { "close neighbour before", 9 * sec, sec - 600, false, 10 * sec - 300, 13 * sec },
        { "muted close neighbour", 12 * sec + 1000, sec, true, 9 * sec, 13 * sec },
        { "overlapping neighbour", 11 * sec, 2 * sec, false, 9 * sec, 12 * sec },
    };
    for (auto& c : cases)
    {
        t.clips.clear();
        t.clips.push_back (test::makeClip (1, a, 10 * sec, 2 * sec));
        auto n = test::makeClip (2, a, c.nStart, c.nLength);
        n.muted = c.muted;
        t.clips.push_back (n);
        const auto span = clipHandleSpan (t, t.clips[0], sec);
        EXPECT_EQ (span.from, c.from) << c.name;
        EXPECT_EQ (span.to, c.to) << c.name;
    }

    // A start at 0.5 s less a 1 s handle would be -0.5 s.
    t.clips.clear();
    t.clips.push_back (test::makeClip (1, a, sec / 2, sec));
    EXPECT_EQ (clipHandleSpan (t, t.clips[0], sec).from, 0) << "never before 0";
}

TEST (AutoFollow, TrimmedClipLeavesTheAutomation)
{
    Fixture fx;
    auto& p = *fx.f.project;
    const auto before = curveOf (p.session().tracks[0].volAuto);

    p.pushUndo();
    const auto snapshot = p.clips().captureAutoFollow();
    auto* clip = writableClip (p, 1);
    // Start and offset grow by the same half second and the length shrinks by it, so the end stays
    // at 12 s and the remaining audio keeps its place in time. Nothing has moved, and the curve
    // must not either.
    clip->start += sec / 2;
    clip->offset += sec / 2;
    clip->length -= sec / 2;
    p.clips().followAutomation (snapshot);
    p.commit();
    EXPECT_EQ (curveOf (p.session().tracks[0].volAuto), before);
}

TEST (AutoFollow, RegionReachingZeroGetsNoPinBefore)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", sec);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, a, 3 * sec, sec));
    fieldsOf (p).session.tracks[0].volAuto = lane ({ { 0, -5.0f }, { 3 * sec, -12.0f }, { 5 * sec, -5.0f } });
    fieldsOf (p).session.tracks[1].volAuto = lane ({ { 0, 6.0f } });

    const auto snapshot = p.clips().captureAutoFollow();
    fieldsOf (p).session.tracks[0].clips[0].start = 0;
    // The region of 2 s to 5 s moves back by 3 s and would begin at -1 s, so its part before 0 is
    // cut off. What was at 3 s becomes the first point.
    p.clips().moveAutomationWithClips (snapshot, { { 1, 0, 3 * sec, 4 * sec, 1, 0 } });

    const auto& dst = p.session().tracks[1].volAuto;
    // Stops the test on an empty lane, where front() would be undefined.
    ASSERT_FALSE (dst.empty());
    EXPECT_EQ (dst.front().time, 0) << "the carried curve starts at 0, with no pin at -1";
    EXPECT_FLOAT_EQ (dst.front().value, -12.0f);
    EXPECT_FLOAT_EQ (automationValueAt (dst, 2 * sec + 1), 6.0f) << "the destination keeps its value after";
}
