// Points and levels dragged on the timeline: a clip's envelope point and gain handle, an
// automation point; one undo step each, and Escape.

#include "support/TimelineMouseFixture.h"
#include "support/ProjectTestAccess.h"

#include "model/Automation.h"
#include "ui/timeline/gestures/PointGesture.h"

using namespace vesk;
using namespace vesk::test;

using Points = TimelineMouseFixture;

TEST_F (Points, EnvelopePointSpansPlusTwelveToMinusSixtyAndEscapeRemovesTheNewOne)
{
    const auto a = clip (0, 1.0, 4.0);
    view->setTool (Tool::clipEnvelope);
    const auto r = bounds (a);
    const auto depth = undoDepth();

    // The band's top reads +12 dB, its bottom -60 dB; the point the press added shares
    // its undo step with the drag.
    press ({ xAt (3.0), juce::roundToInt (r.getCentreY()) });
    ASSERT_NE (gestureAs<PointGesture>(), nullptr);
    const auto point = (size_t) gestureAs<PointGesture>()->point();
    ASSERT_LT (point, find (a).env.size());
    dragTo ({ xAt (3.0), juce::roundToInt (r.getY()) - 30 });
    EXPECT_FLOAT_EQ (find (a).env[point].value, 12.0f);
    dragTo ({ xAt (3.0), juce::roundToInt (r.getBottom()) + 30 });
    EXPECT_FLOAT_EQ (find (a).env[point].value, -60.0f);
    release ({ xAt (3.0), juce::roundToInt (r.getBottom()) + 30 });
    EXPECT_EQ (view->activeGesture(), nullptr);
    EXPECT_EQ (undoDepth(), depth + 1);

    // A new point dragged and cancelled leaves the envelope as it was.
    const auto points = find (a).env.size();
    press ({ xAt (4.0), juce::roundToInt (r.getCentreY()) });
    EXPECT_EQ (find (a).env.size(), points + 1);
    dragTo ({ xAt (4.0), juce::roundToInt (r.getY()) });
    EXPECT_TRUE (escape());
    EXPECT_EQ (find (a).env.size(), points);
    EXPECT_EQ (undoDepth(), depth + 1);
}

TEST_F (Points, ClipGainActsFromTwoPixelsWithinItsLimitsAndEscapeRestoresEveryClip)
{
    const auto a = clip (0, 1.0, 4.0), b = clip (1, 1.0, 4.0);
    writableClip (*project, b)->gainDb = -3.0f;
    const auto handle = view->gainHandleBounds (0, find (a)).getCentre().roundToInt();
    const auto depth = undoDepth();

    // 2 px act, limits -40 and +18 dB, one undo step.
    press (handle);
    dragTo (shifted (handle, 0, -2));
    EXPECT_FLOAT_EQ (find (a).gainDb, 0.4f);
    dragTo (shifted (handle, 0, -500));
    EXPECT_FLOAT_EQ (find (a).gainDb, 18.0f);
    dragTo (shifted (handle, 0, 500));
    EXPECT_FLOAT_EQ (find (a).gainDb, -40.0f);
    release (shifted (handle, 0, 500));
    EXPECT_EQ (undoDepth(), depth + 1);
    EXPECT_EQ (view->activeGesture(), nullptr);

    // Both selected clips change together; Escape puts both back.
    project->selector().setSelectedClips ({ a, b });
    press (handle);
    dragTo (shifted (handle, 0, -10));
    EXPECT_FLOAT_EQ (find (a).gainDb, -38.0f);
    EXPECT_FLOAT_EQ (find (b).gainDb, -1.0f);
    EXPECT_TRUE (escape());
    EXPECT_FLOAT_EQ (find (a).gainDb, -40.0f);
    EXPECT_FLOAT_EQ (find (b).gainDb, -3.0f);
    EXPECT_EQ (undoDepth(), depth + 1);
}

TEST_F (Points, AutomationPointMovesInOneUndoStepAndEscapePutsItBack)
{
    track (0).live->autoMode.store (1);
    track (0).volAuto = { { 1, 2 * second, 0.0f } };
    fieldsOf (*project).nextPointId = 2;
    view->setTool (Tool::automation);
    const juce::Point<int> from (xAt (2.0), juce::roundToInt (view->automationValueToY (0, 0, 0.0f)));
    const auto depth = undoDepth();

    press (from);
    ASSERT_EQ (view->dragMode(), TimelineView::DragMode::automationPoint);
    dragTo (shifted (from, 100, 20));
    ASSERT_EQ (track (0).volAuto.size(), 1u);
    EXPECT_EQ (track (0).volAuto[0].time, 3 * second);
    EXPECT_LT (track (0).volAuto[0].value, 0.0f);
    EXPECT_EQ (undoDepth(), depth + 1);
    EXPECT_TRUE (escape());
    EXPECT_EQ (track (0).volAuto[0].time, 2 * second);
    EXPECT_FLOAT_EQ (track (0).volAuto[0].value, 0.0f);
    EXPECT_EQ (undoDepth(), depth);
}
