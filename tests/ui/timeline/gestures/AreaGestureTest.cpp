// The rubber bands: the Zoom tool's band and click, the marquee's selection and click, and
// Escape putting the selection back.

#include "support/TimelineMouseFixture.h"

#include "ui/timeline/gestures/AreaGesture.h"

using namespace vesk;
using namespace vesk::test;

using Area = TimelineMouseFixture;

TEST_F (Area, ZoomBandFillsTheLanesAndAClickZoomsIn)
{
    // A band 7 px wide is a click: zoom in by 2 at the release point.
    view->setTool (Tool::zoom);
    const auto y = view->trackTop (0) + 50;
    const auto sampleAt = [this] (int x) { return view->sampleAtX (x); };
    const auto before = sampleAt (807);
    gesture ({ 800, y }, { { 807, y } });
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), 240.0);
    EXPECT_NEAR ((double) sampleAt (807), (double) before, 240.0);

    // A wider band fills the lanes with what it covered.
    TimelineView::TestSeam::viewStart (*view) = 0.0;
    const auto left100 = sampleAt (500), right100 = sampleAt (600);
    gesture ({ 500, y }, { { 600, y + 20 } });
    EXPECT_NEAR (TimelineView::TestSeam::viewStart (*view), (double) left100, 1.0);
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), (double) (right100 - left100) / view->laneWidth(), 0.01);

    // Escape: no zoom at all.
    const auto spp = TimelineView::TestSeam::samplesPerPixel (*view);
    press ({ 500, y });
    dragTo ({ 700, y });
    EXPECT_TRUE (escape());
    release ({ 700, y });
    EXPECT_DOUBLE_EQ (TimelineView::TestSeam::samplesPerPixel (*view), spp);
}

TEST_F (Area, MarqueeSelectsWhatItTouchesAndEscapePutsTheSelectionBack)
{
    const auto a = clip (0, 1.0, 1.0), b = clip (1, 4.0, 1.0);
    project->selector().setSelectedClips ({ b });
    const juce::Point<int> empty (xAt (3.0), view->trackTop (0) + 50);

    // Without Shift the press empties the selection; the band selects what it touches.
    press (empty);
    EXPECT_TRUE (project->selection().clips.empty());
    dragTo ({ xAt (1.5), empty.y + 10 });
    ASSERT_NE (gestureAs<AreaGesture>(), nullptr);
    EXPECT_FALSE (gestureAs<AreaGesture>()->band().isEmpty());
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    EXPECT_TRUE (escape());
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { b }));
    release ({ xAt (1.5), empty.y + 10 });
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { b }));

    // With Shift it adds to what was selected.
    gesture (empty, { { xAt (1.5), empty.y + 10 } }, left (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a, b }));
}
