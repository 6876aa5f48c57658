/*
 * Tests deleting and duplicating clips, and what happens to the rest of the track: whether later
 * clips close up, and whether the volume curve stays, is cut out or moves along. Clips are placed
 * by hand on known seconds, selected through the selector, and then removed, copied or pushed by
 * p.clips(). The edit mode held by the project decides whether a deletion leaves a gap. Clip
 * positions and curve values are then compared with hand-worked numbers, in several tests again
 * after an undo.
 */
#include "model/Automation.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;

// Gives the starts in stored order without sorting, so the expected lists also check that the
// remaining clips keep their order.
std::vector<juce::int64> startsOf (const Track& t)
{
    std::vector<juce::int64> starts;
    for (auto& c : t.clips)
        starts.push_back (c.start);
    return starts;
}

// Track 0: clips 1..4 at 0, 2, 4, 6 s (1 s each), a volume curve with points under clip 2.
struct DeleteFixture
{
    DeleteFixture()
    {
        auto& p = *f.project;
        auto a = test::makeAsset ("a", 2 * sec);
        auto& t = fieldsOf (p).session.tracks[0];
        // Clips last 1 s and start 2 s apart, so a 1 s gap follows each of the first three, and
        // closing one gap can be told apart from closing two.
        for (int i = 0; i < 4; ++i)
            t.clips.push_back (test::makeClip (i + 1, a, i * 2 * sec, sec));
        // The curve falls from 0 dB at 0 to -20 dB at 2.5 s, inside clip 2, and climbs back to 0
        // dB at 8 s, after the last clip.
        t.volAuto = { { 101, 0, 0.0f }, { 102, 2 * sec + sec / 2, -20.0f }, { 103, 8 * sec, 0.0f } };
        // The counters are moved past the ids given by hand, so clips and points made during a
        // test stay unique.
        fieldsOf (p).nextClipId = 100;
        fieldsOf (p).nextPointId = 200;
    }

    test::PublishingProject f;
};
} // namespace

TEST (ProjectDelete, AutomationUnderTheClipsGoesOnlyWhenAsked)
{
    struct Case { bool withAutomation; bool pointGone; };
    for (auto c : { Case { true, true }, Case { false, false } })
    {
        DeleteFixture fx;
        auto& p = *fx.f.project;
        p.selector().setSelectedClips ({ 2 });
        ASSERT_TRUE (p.clips().selectionHasAutomation());

        p.clips().deleteSelection (false, c.withAutomation);

        auto& t = fieldsOf (p).session.tracks[0];
        EXPECT_EQ (t.clips.size(), 3u) << "with automation " << c.withAutomation;
        // Looks for the point by id, because the deletion may add new points at the edges and the
        // size of the curve alone would not tell.
        const bool pointThere = std::any_of (t.volAuto.begin(), t.volAuto.end(), [] (const AutoPoint& pt) { return pt.id == 102; });
        EXPECT_EQ (! pointThere, c.pointGone) << "with automation " << c.withAutomation;
        if (c.pointGone)
        {
            // pinned at the handle edges (1 s handles shrunk to half the 1 s gaps: 1.5 s .. 3.5 s)
            EXPECT_FLOAT_EQ (automationValueAt (t.volAuto, 3 * sec / 2), -12.0f);
            // The old curve at 3.5 s: 1 s into the 5.5 s climb from -20 dB, about -16.4 dB.
            EXPECT_FLOAT_EQ (automationValueAt (t.volAuto, 7 * sec / 2), -20.0f + 20.0f / 5.5f);
            // 2.5 s is halfway between the two pins, so it reads their average, about -14.2 dB,
            // where the removed point used to give -20 dB.
            EXPECT_FLOAT_EQ (automationValueAt (t.volAuto, 5 * sec / 2), (-12.0f + (-20.0f + 20.0f / 5.5f)) / 2.0f)
                << "straight across the removed stretch";
            p.undo();
            EXPECT_EQ (p.session().tracks[0].clips.size(), 4u);
            EXPECT_EQ (p.session().tracks[0].volAuto.size(), 3u) << "one undo restores clips and curve";
        }
    }
}

TEST (ProjectDelete, ClipsGoAndAutomationStays)
{
    DeleteFixture fx;
    auto& p = *fx.f.project;
    p.selector().setSelectedClips ({ 2 });
    p.clips().deleteSelection (false, false);
    EXPECT_EQ (p.session().tracks[0].clips.size(), 3u);
    EXPECT_EQ (p.session().tracks[0].volAuto.size(), 3u);
    EXPECT_TRUE (p.selection().clips.empty());
    EXPECT_EQ (startsOf (p.session().tracks[0]), (std::vector<juce::int64> { 0, 4 * sec, 6 * sec })) << "normal mode leaves the gap";
}

TEST (ProjectDelete, RippleClosesEachGap)
{
    DeleteFixture fx;
    auto& p = *fx.f.project;
    auto a = p.session().tracks[0].clips[0].asset;
    // Clip 9 runs from 2.5 s to 3.5 s and overlaps the end of clip 2, so it starts inside the
    // stretch that is about to close.
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (9, a, 2 * sec + sec / 2, sec));   // starts inside clip 2
    p.selector().setSelectedClips ({ 2, 4 });
    p.clips().rippleDeleteSelectedClips (false);

    // clip 1 at 0 stays, clip 3 (between the gaps) moves by the first gap, clip 9 stays
    auto& t = fieldsOf (p).session.tracks[0];
    ASSERT_EQ (t.clips.size(), 3u);
    EXPECT_EQ (p.findClip (1)->start, 0);
    // Only the gap of clip 2 lies before clip 3, so it moves from 4 s to 3 s. The gap of clip 4
    // begins at 6 s and does not affect it.
    EXPECT_EQ (p.findClip (3)->start, 3 * sec);
    EXPECT_EQ (p.findClip (9)->start, 2 * sec + sec / 2) << "a clip starting inside a gap stays";

    DeleteFixture fx2;
    auto& q = *fx2.f.project;
    fieldsOf (q).session.tracks[0].clips.push_back (test::makeClip (5, a, 9 * sec, sec));
    q.selector().setSelectedClips ({ 2, 3 });
    // In ripple mode the ordinary delete command must close gaps too. Clips 2 and 3 take away 1 s
    // each, so clip 4 goes from 6 s to 4 s and clip 5 from 9 s to 7 s.
    q.selector().setEditMode (editRipple);
    q.clips().deleteSelection (false, false);
    EXPECT_EQ (q.findClip (4)->start, 4 * sec) << "after both gaps: moved by both lengths";
    EXPECT_EQ (q.findClip (5)->start, 7 * sec);
}

TEST (ProjectDelete, EraserAndLockedTracks)
{
    DeleteFixture fx;
    auto& p = *fx.f.project;
    p.selector().setSelectedClips ({ 2, 3 });
    p.clips().deleteClip (2);
    EXPECT_EQ (startsOf (p.session().tracks[0]), (std::vector<juce::int64> { 0, 4 * sec, 6 * sec }));
    // Only the erased id leaves the selection, and clip 3 stays selected.
    EXPECT_EQ (p.selection().clips, std::set<juce::int64> { 3 });

    p.selector().setEditMode (editShuffle);
    p.clips().deleteClip (3);
    // In shuffle mode the erased clip's own length closes up: clip 4 moves from 6 s to 5 s, and
    // the empty second before it remains.
    EXPECT_EQ (startsOf (p.session().tracks[0]), (std::vector<juce::int64> { 0, 5 * sec }));

    fieldsOf (p).session.tracks[0].locked = true;
    const auto depth = p.undoSteps().size();
    // A locked track and an unknown id must both stop the command before it records an undo step.
    p.clips().deleteClip (1);
    p.clips().deleteClip (424242);
    EXPECT_EQ (p.undoSteps().size(), depth);
    EXPECT_EQ (p.session().tracks[0].clips.size(), 2u);

    p.selector().setSelectedClips ({ 1 });
    p.selector().setEditMode (editNormal);
    p.clips().deleteSelectedClips (false);
    EXPECT_EQ (p.session().tracks[0].clips.size(), 2u) << "clips of a locked track stay";
    EXPECT_TRUE (p.selection().clips.empty());
}

TEST (ProjectDelete, DuplicatePlacesCopiesOneSpanLaterAndSelectsThem)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", sec);
    auto first = test::makeClip (1, a, sec, sec);
    first.gainDb = -3.0f;
    first.env = { { 0, -6.0f } };
    fieldsOf (p).session.tracks[0].clips.push_back (first);
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (2, a, 3 * sec, sec / 2));
    fieldsOf (p).session.tracks[2].volAuto = { { 1, 3 * sec, -10.0f } };
    // Starts well above the ids 1 and 2 used by hand, so the copies get ids of their own.
    fieldsOf (p).nextClipId = 50;
    p.selector().setSelectedClips ({ 1, 2 });

    p.clips().duplicateSelectedClips();
    // The span runs from the earliest start, 1 s, to the latest end, 3.5 s, across both tracks.
    // Both copies move by the same 2.5 s, to 3.5 s and 5.5 s, which keeps their distance from each
    // other.
    const auto span = 3 * sec + sec / 2 - sec;
    ASSERT_EQ (p.session().tracks[0].clips.size(), 2u);
    ASSERT_EQ (p.session().tracks[2].clips.size(), 2u);
    const auto& c1 = p.session().tracks[0].clips[1];
    const auto& c2 = p.session().tracks[2].clips[1];
    EXPECT_EQ (c1.start, sec + span);
    EXPECT_EQ (c2.start, 3 * sec + span);
    EXPECT_EQ (c1.gainDb, -3.0f);
    EXPECT_EQ (c1.env.size(), 1u);
    EXPECT_EQ (p.selection().clips, (std::set<juce::int64> { c1.id, c2.id }));
    EXPECT_EQ (p.session().tracks[2].volAuto.size(), 1u) << "automation is not copied";
}

TEST (ProjectDelete, ShufflePushesTheChainWithItsAutomation)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto a = test::makeAsset ("a", 4 * sec);
    auto& t = fieldsOf (p).session.tracks[0];
    t.clips.push_back (test::makeClip (1, a, 0, 2 * sec));
    t.clips.push_back (test::makeClip (2, a, 3 * sec, 2 * sec));
    t.clips.push_back (test::makeClip (3, a, 5 * sec, 2 * sec));
    auto muted = test::makeClip (4, a, 5 * sec, sec);
    muted.muted = true;
    t.clips.push_back (muted);
    t.volAuto = { { 1, 0, 0.0f }, { 2, 6 * sec, -18.0f }, { 3, 20 * sec, 0.0f } };

    // a nudge of clip 1 by 2 s into clip 2, then the shuffle
    p.pushUndo();
    // The snapshot must be taken while clip 1 is still in its old place, as followAutomation
    // compares against it to carry the curve along. pushUndo comes before any change, so the undo
    // below returns to the untouched session.
    const auto snapshot = p.clips().captureAutoFollow();
    writableClip (p, 1)->start = 2 * sec;
    p.clips().followAutomation (snapshot);
    // Clip 1 now ends at 4 s and pushes clip 2 from 3 s to 4 s. Clip 2 then ends at 6 s and pushes
    // clip 3 from 5 s to 6 s, so one overlap travels down the chain.
    p.clips().shuffleOverlaps();
    p.commit();

    EXPECT_EQ (p.findClip (1)->start, 2 * sec);
    EXPECT_EQ (p.findClip (2)->start, 4 * sec);
    EXPECT_EQ (p.findClip (3)->start, 6 * sec);
    EXPECT_EQ (p.findClip (4)->start, 5 * sec) << "muted clips neither push nor get pushed";
    EXPECT_FLOAT_EQ (automationValueAt (p.session().tracks[0].volAuto, 7 * sec), -18.0f) << "the curve under clip 3 moved 1 s with it";

    p.undo();
    EXPECT_EQ (p.findClip (3)->start, 5 * sec);
    EXPECT_FLOAT_EQ (automationValueAt (p.session().tracks[0].volAuto, 6 * sec), -18.0f);
}

TEST (ProjectDelete, EditModeNames)
{
    EXPECT_EQ (editModeName (0), "NORMALE");
    EXPECT_EQ (editModeName (1), "RIPPLE");
    EXPECT_EQ (editModeName (2), "SHUFFLE");
    // A number outside the known modes falls back to the normal name.
    EXPECT_EQ (editModeName (7), "NORMALE");
}
