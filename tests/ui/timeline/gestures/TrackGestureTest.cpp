// Track headers dragged to a new place and borders dragged to a new height, and Escape.

#include "support/TimelineMouseFixture.h"

#include "ui/timeline/gestures/TrackGesture.h"

using namespace vesk;
using namespace vesk::test;

using TrackDrag = TimelineMouseFixture;

TEST_F (TrackDrag, AHeaderDraggedDownMovesItsTrackThereAtTheRelease)
{
    const auto firstId = track (0).id;
    press ({ 40, view->trackTop (0) + 80 });
    dragTo ({ 40, view->trackTop (2) + 50 });
    ASSERT_NE (gestureAs<TrackGesture>(), nullptr);
    EXPECT_EQ (gestureAs<TrackGesture>()->reorderTarget(), 2);
    EXPECT_EQ (project->trackIndex (firstId), 0);

    // Escape: the order stays.
    EXPECT_TRUE (escape());
    release ({ 40, view->trackTop (2) + 50 });
    EXPECT_EQ (project->trackIndex (firstId), 0);

    gesture ({ 40, view->trackTop (0) + 80 }, { { 40, view->trackTop (2) + 50 } });
    EXPECT_EQ (project->trackIndex (firstId), 2);
    EXPECT_EQ (view->activeGesture(), nullptr);
}

TEST_F (TrackDrag, BordersSetOneHeightOrWithShiftEveryHeight)
{
    // A border dragged with Shift sets every height; without, only its track's.
    gesture ({ 700, view->trackTop (1) + 96 }, { { 700, view->trackTop (1) + 126 } }, left (juce::ModifierKeys::shiftModifier));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (track (i).live->view.height.load(), 126) << i;
    gesture ({ 700, view->trackTop (0) + 126 }, { { 700, view->trackTop (0) + 1000 } });
    EXPECT_EQ (track (0).live->view.height.load(), 400);
    EXPECT_EQ (track (1).live->view.height.load(), 126);

    // Escape after a Shift drag: every height back.
    press ({ 700, view->trackTop (1) + 126 }, left (juce::ModifierKeys::shiftModifier));
    dragTo ({ 700, view->trackTop (1) + 60 }, left (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (track (0).live->view.height.load(), 60);
    EXPECT_TRUE (escape());
    EXPECT_EQ (track (0).live->view.height.load(), 400);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (track (i).live->view.height.load(), 126) << i;
}
