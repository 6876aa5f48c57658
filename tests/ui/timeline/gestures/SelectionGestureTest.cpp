// The Range tool's range and the Comp tool's range on take lanes, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

using Selection = TimelineMouseFixture;

TEST_F (Selection, RangeSpansTheRowsAndTimesDraggedOverAndEscapePutsTheOldOneBack)
{
    // Under 4 px it is cleared, else it spans the rows and times dragged over.
    view->setTool (Tool::range);
    const auto y0 = view->trackTop (0) + 50, y2 = view->trackTop (2) + 50;
    gesture ({ xAt (1.0), y0 }, { { xAt (1.0) + 3, y2 } });
    EXPECT_EQ (project->selection().rangeStart, -1);
    EXPECT_EQ (project->selection().rangeFirstTrack, -1);
    gesture ({ xAt (3.0), y2 }, { { xAt (1.0), y0 } });
    EXPECT_EQ (project->selection().rangeStart, 1 * second);
    EXPECT_EQ (project->selection().rangeEnd, 3 * second);
    EXPECT_EQ (project->selection().rangeFirstTrack, 0);
    EXPECT_EQ (project->selection().rangeLastTrack, 2);

    press ({ xAt (5.0), y0 });
    dragTo ({ xAt (7.0), y0 });
    EXPECT_EQ (project->selection().rangeStart, 5 * second);
    EXPECT_TRUE (escape());
    EXPECT_EQ (project->selection().rangeStart, 1 * second);
    EXPECT_EQ (project->selection().rangeEnd, 3 * second);
    EXPECT_EQ (project->selection().rangeFirstTrack, 0);
    EXPECT_EQ (project->selection().rangeLastTrack, 2);
}

TEST_F (Selection, CompCopiesTheRangeFromThePressedTakeOnlyAtTheRelease)
{
    clip (0, 1.0, 4.0);   // the first take, under the one pressed
    const auto take = clip (0, 1.0, 4.0);
    track (0).lanes = true;
    view->setTool (Tool::comp);
    const auto depth = undoDepth();

    // Escape: nothing copied.
    const auto from = body (take, 0.25f);
    press (from);
    dragTo ({ xAt (3.0), from.y });
    EXPECT_TRUE (escape());
    release ({ xAt (3.0), from.y });
    EXPECT_EQ (undoDepth(), depth);

    // Released: one undo step for the copy.
    gesture (from, { { xAt (3.0), from.y } });
    EXPECT_EQ (undoDepth(), depth + 1);
}
