// The Hand tool's drag of the lanes, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

using Hand = TimelineMouseFixture;

TEST_F (Hand, TheLanesFollowThePointerAndEscapeTakesThemBack)
{
    // Tall tracks give the lanes room to scroll down by the 150 px dragged below.
    view->setAllTrackHeights (400);
    TimelineView::TestSeam::viewStart (*view) = 10.0 * second;
    view->setTool (Tool::hand);
    const juce::Point<int> from (800, view->trackTop (0) + 200);

    press (from);
    dragTo (shifted (from, -100, -150));
    // Dragging 100 px left at 480 samples per pixel moves the view start 48000 samples later, from
    // 10 s to 11 s.
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 10.0 * second + 100 * 480.0);
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 150);
    EXPECT_TRUE (escape());
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::viewStart (*view), 10.0 * second);
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 0);
}
