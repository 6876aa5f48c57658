// Trims, fades and slips as mouse events on the timeline: the limits they keep, one undo
// step, and Escape putting the clip back.

#include "support/TimelineMouseFixture.h"
#include "support/ProjectTestAccess.h"

#include "ui/timeline/gestures/ClipEdgeGesture.h"

using namespace vesk;
using namespace vesk::test;

using ClipEdge = TimelineMouseFixture;

TEST_F (ClipEdge, TrimsKeepToTheSourceAndSixtyFourSamples)
{
    const auto a = clip (0, 2.0, 4.0);
    const auto r = bounds (a);
    const juce::Point<int> startEdge (juce::roundToInt (r.getX()) + 2, juce::roundToInt (r.getCentreY()));
    const juce::Point<int> endEdge (juce::roundToInt (r.getRight()) - 2, startEdge.y);
    writableClip (*project, a)->fadeOut = second;

    // Offset 0: the start cannot go left of the source's first sample.
    gesture (startEdge, { shifted (startEdge, -60) });
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (find (a).length, 4 * second);

    // Towards the end it stops 64 samples before it; the fade is cut to the new length.
    gesture (startEdge, { shifted (startEdge, 1000) });
    EXPECT_EQ (find (a).start, 6 * second - 64);
    EXPECT_EQ (find (a).offset, 4 * second - 64);
    EXPECT_EQ (find (a).length, 64);
    EXPECT_EQ (find (a).fadeOut, 64);

    // The end stops at the source's last sample (the WAV is 12 s long).
    project->undo();
    TimelineView::TestSeam::viewStart (*view) = 0.0;   // the drag past the lanes' right edge scrolled the view
    gesture (endEdge, { shifted (endEdge, 2000) });
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (find (a).length, 12 * second);
    project->undo();
    TimelineView::TestSeam::viewStart (*view) = 0.0;
    gesture (endEdge, { shifted (endEdge, -3000) });
    EXPECT_EQ (find (a).length, 64);
}

TEST_F (ClipEdge, SlipMovesTheContentWithinTheSource)
{
    const auto a = clip (3, 2.0, 2.0);
    writableClip (*project, a)->offset = second;
    view->setTool (Tool::slip);
    const auto from = body (a);
    const auto depth = undoDepth();
    gesture (from, { shifted (from, 50) });
    EXPECT_EQ (find (a).offset, second / 2);
    EXPECT_EQ (find (a).start, 2 * second);
    EXPECT_EQ (undoDepth(), depth + 1);
    gesture (from, { shifted (from, -2000) });
    EXPECT_EQ (find (a).offset, 10 * second);
}

TEST_F (ClipEdge, EscapePutsEveryEdgeBack)
{
    const auto a = clip (0, 2.0, 4.0);
    writableClip (*project, a)->offset = second;
    const auto r = bounds (a);
    const auto y = juce::roundToInt (r.getCentreY());
    const auto depth = undoDepth();

    struct Case { const char* name; Tool tool; juce::Point<int> from; };
    const Case cases[] = {
        { "trim start", Tool::select, { juce::roundToInt (r.getX()) + 2, y } },
        { "trim end", Tool::select, { juce::roundToInt (r.getRight()) - 2, y } },
        { "slip", Tool::slip, body (a) },
    };
    for (auto& c : cases)
    {
        view->setTool (c.tool);
        press (c.from);
        dragTo (shifted (c.from, -40));
        ASSERT_NE (gestureAs<ClipEdgeGesture>(), nullptr) << c.name;
        EXPECT_EQ (undoDepth(), depth + 1) << c.name;
        EXPECT_TRUE (escape()) << c.name;
        EXPECT_EQ (find (a).start, 2 * second) << c.name;
        EXPECT_EQ (find (a).offset, second) << c.name;
        EXPECT_EQ (find (a).length, 4 * second) << c.name;
        EXPECT_EQ (undoDepth(), depth) << c.name;
        EXPECT_EQ (view->activeGesture(), nullptr) << c.name;
    }
}
