// The clip move as mouse events on the timeline: its threshold and one undo step, the
// limits it keeps, the new-track hint, the shuffle release and Escape, and the tracks
// each step says it changed.

#include "support/TimelineMouseFixture.h"
#include "support/ProjectTestAccess.h"

#include "model/EditMode.h"
#include "model/Revisions.h"
#include "ui/timeline/gestures/ClipMoveGesture.h"

#include <algorithm>

using namespace vesk;
using namespace vesk::test;

namespace
{
using ClipMove = TimelineMouseFixture;

bool hasPoint (const std::vector<AutoPoint>& lane, juce::int64 time, float value)
{
    return std::any_of (lane.begin(), lane.end(), [=] (const AutoPoint& p) { return p.time == time && p.value == value; });
}
} // namespace

TEST_F (ClipMove, MovesFromThreePixelsInOneUndoStepAndStopAtZero)
{
    const auto a = clip (0, 2.0, 1.0);
    const auto from = body (a);
    const auto depth = undoDepth();

    press (from);
    dragTo (shifted (from, 2));
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (undoDepth(), depth);
    dragTo (shifted (from, 3));
    EXPECT_EQ (find (a).start, 2 * second + 3 * 480);
    dragTo (shifted (from, 40));
    EXPECT_EQ (find (a).start, 2 * second + 40 * 480);
    release (shifted (from, 40));
    EXPECT_EQ (undoDepth(), depth + 1);
    project->undo();
    EXPECT_EQ (find (a).start, 2 * second);

    // A press that does not move leaves nothing behind.
    gesture (from, { shifted (from, 1, 1) });
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (undoDepth(), depth);

    // Three clips on two tracks dragged -5 s stop when the earliest reaches 0, spacing kept.
    const auto b = clip (0, 4.0, 1.0), c = clip (1, 1.0, 1.0);
    project->selector().setSelectedClips ({ a, b, c });
    const auto grab = body (a);
    gesture (grab, { shifted (grab, -100), shifted (grab, -500) });
    EXPECT_EQ (find (c).start, 0);
    EXPECT_EQ (find (a).start, 1 * second);
    EXPECT_EQ (find (b).start, 3 * second);
    EXPECT_EQ (rowOf (c), 1);
}

TEST_F (ClipMove, EscapePutsTheClipsAndTheirAutomationBackWithoutAnUndoStep)
{
    const auto a = clip (0, 2.0, 1.0), b = clip (1, 4.0, 1.0);
    track (0).volAuto = { { 1, 2 * second + 100, -6.0f } };
    fieldsOf (*project).nextPointId = 2;
    project->selector().setSelectedClips ({ a, b });
    const auto depth = undoDepth();
    const auto from = body (a);

    press (from);
    dragTo (shifted (from, 50, 96));
    ASSERT_EQ (rowOf (a), 1);
    EXPECT_EQ (undoDepth(), depth + 1);
    EXPECT_TRUE (escape());
    EXPECT_EQ (view->activeGesture(), nullptr);
    EXPECT_EQ (rowOf (a), 0);
    EXPECT_EQ (rowOf (b), 1);
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (find (b).start, 4 * second);
    EXPECT_TRUE (hasPoint (track (0).volAuto, 2 * second + 100, -6.0f));
    EXPECT_EQ (undoDepth(), depth);
    EXPECT_TRUE (project->redoSteps().empty());

    // The release that follows does nothing; Escape without a gesture goes on to the window.
    release (shifted (from, 50, 96));
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_FALSE (escape());

    // Cancelled before the threshold: nothing to put back.
    press (from);
    dragTo (shifted (from, 2));
    EXPECT_TRUE (escape());
    EXPECT_EQ (undoDepth(), depth);
}

TEST_F (ClipMove, ClipsOfOneTrackBelowTheLastLandOnANewTrackWithTheirAutomation)
{
    const auto a = clip (0, 1.0, 1.0), b = clip (0, 3.0, 1.0), c = clip (1, 5.0, 1.0);
    track (0).volAuto = { { 1, second + 100, -6.0f }, { 2, 3 * second + 100, -12.0f } };
    fieldsOf (*project).nextPointId = 3;
    const auto depth = undoDepth();
    const auto below = view->trackTop (3) + 96 + 40;

    // Two tracks: held at the last track, no hint.
    project->selector().setSelectedClips ({ a, c });
    press (body (a));
    dragTo ({ body (a).x, below });
    ASSERT_NE (gestureAs<ClipMoveGesture>(), nullptr);
    EXPECT_FALSE (gestureAs<ClipMoveGesture>()->showsNewTrackHint());
    EXPECT_EQ (rowOf (a), 2);
    EXPECT_EQ (rowOf (c), 3);
    release ({ body (a).x, below });
    EXPECT_EQ (project->session().tracks.size(), 4u);
    project->undo();
    EXPECT_EQ (undoDepth(), depth);

    // One track, 10 px right: the hint shows, and the release makes a fifth track holding
    // both at their new times, with their automation.
    project->selector().setSelectedClips ({ a, b });
    press (body (a));
    dragTo ({ body (a).x + 10, below });
    ASSERT_NE (gestureAs<ClipMoveGesture>(), nullptr);
    EXPECT_TRUE (gestureAs<ClipMoveGesture>()->showsNewTrackHint());
    release ({ body (a).x + 10, below });
    EXPECT_EQ (view->activeGesture(), nullptr);
    ASSERT_EQ (project->session().tracks.size(), 5u);
    const auto& last = track (4);
    EXPECT_EQ (rowOf (a), 4);
    EXPECT_EQ (rowOf (b), 4);
    EXPECT_EQ (find (a).start, second + 4800);
    EXPECT_EQ (find (b).start, 3 * second + 4800);
    EXPECT_TRUE (track (0).clips.empty());
    EXPECT_EQ (project->selection().currentTrack, last.id);
    EXPECT_TRUE (hasPoint (last.volAuto, second + 100 + 4800, -6.0f));
    EXPECT_TRUE (hasPoint (last.volAuto, 3 * second + 100 + 4800, -12.0f));
    EXPECT_FALSE (hasPoint (track (0).volAuto, second + 100, -6.0f));
    EXPECT_EQ (undoDepth(), depth + 1);

    project->undo();
    ASSERT_EQ (project->session().tracks.size(), 4u);
    EXPECT_EQ (rowOf (a), 0);
    EXPECT_EQ (find (a).start, second);
    EXPECT_EQ (track (0).volAuto.size(), 2u);
}

TEST_F (ClipMove, ShuffleReleasePushesLaterClipsRight)
{
    const auto a = clip (0, 1.0, 2.0), b = clip (0, 4.0, 2.0), c = clip (0, 6.5, 1.0);
    project->selector().setEditMode (editShuffle);
    const auto depth = undoDepth();

    const auto from = body (a);
    gesture (from, { shifted (from, 200) });   // a to 3 s..5 s, over b
    EXPECT_EQ (find (a).start, 3 * second);
    EXPECT_EQ (find (b).start, 5 * second);
    EXPECT_EQ (find (c).start, 7 * second);
    EXPECT_EQ (undoDepth(), depth + 1);
    project->undo();
    EXPECT_EQ (find (b).start, 4 * second);
}

TEST_F (ClipMove, EachStepRaisesTheRevisionsOfEveryTrackItChanged)
{
    // The steps after the first name the tracks they changed, and the revisions read only
    // those: counters that compare every track must move on the same tracks.
    const auto a = clip (0, 2.0, 1.0), b = clip (1, 2.0, 1.0), c = clip (2, 6.0, 1.0);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            track (t).volAuto.push_back ({ fieldsOf (*project).nextPointId++, (juce::int64) i * second / 2, (float) -((i + t) % 5) });
    project->selector().setSelectedClips ({ a, b, c });
    project->commit();

    Revisions everyTrack;
    const auto read = [&]
    {
        const auto selected = project->selector().selectedTrackIds();
        everyTrack.note ({ project->session(), selected, project->selection().clips });
        std::vector<std::pair<juce::uint64, juce::uint64>> counters;
        for (auto& t : project->session().tracks)
            counters.emplace_back (project->revisions().track (t.id), everyTrack.track (t.id));
        return counters;
    };

    const auto from = body (a);
    press (from);
    for (auto to : { shifted (from, 10), shifted (from, 20, 96), shifted (from, 30, 192), shifted (from, 30, 96),
                     shifted (from, -20), shifted (from, -20), shifted (from, 60, 96), shifted (from, 5) })
    {
        const auto before = read();
        dragTo (to);
        const auto after = read();
        for (size_t t = 0; t < after.size(); ++t)
            EXPECT_EQ (after[t].first != before[t].first, after[t].second != before[t].second)
                << "to " << (to - from).toString() << ", track " << t;
    }
    release (shifted (from, 5));
    EXPECT_EQ (rowOf (a), 0);
    EXPECT_EQ (rowOf (c), 2);
}
