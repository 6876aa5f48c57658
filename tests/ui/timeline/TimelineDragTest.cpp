// Drags and releases on the timeline as mouse events from the desktop's mouse source, on a
// real project with WAV clips: the view at rest after a release, the wheel and the pinch.
// Each gesture family's own drags are in gestures/.

#include "support/TimelineMouseFixture.h"

#include "ui/timeline/gestures/AreaGesture.h"

#include <cmath>

using namespace vesk;
using namespace vesk::test;
using Mode = TimelineView::DragMode;

namespace
{
struct TimelineDrag : TimelineMouseFixture
{
    juce::MouseEvent at (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys()) const { return event (p, mods); }

    void wheel (juce::Point<int> p, float dx, float dy, juce::ModifierKeys mods = juce::ModifierKeys())
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        view->mouseWheelMove (at (p, mods), details);
    }
};

const auto shift = juce::ModifierKeys::shiftModifier;
} // namespace

//==============================================================================
TEST_F (TimelineDrag, MouseUpPutsTheGestureToRest)
{
    const auto a = clip (0, 1.0, 1.0);
    press (body (a));
    dragTo (shifted (body (a), 50));
    ASSERT_FALSE (TimelineView::TestSeam::snapPoints (*view).empty());
    release (shifted (body (a), 50));
    EXPECT_EQ (view->dragMode(), Mode::none);
    EXPECT_EQ (view->activeGesture(), nullptr);
    EXPECT_TRUE (TimelineView::TestSeam::snapPoints (*view).empty());

    // A marquee drawn over the clip selects it; a click on the empty lane locates there.
    project->selector().setSelectedClips ({});
    const juce::Point<int> empty (xAt (3.0), view->trackTop (0) + 50);
    press (empty);
    dragTo ({ xAt (1.5), empty.y + 10 });
    ASSERT_NE (gestureAs<AreaGesture>(), nullptr);
    EXPECT_FALSE (gestureAs<AreaGesture>()->band().isEmpty());
    EXPECT_EQ (project->selection().clips, (std::set<juce::int64> { a }));
    release ({ xAt (1.5), empty.y + 10 });
    EXPECT_EQ (view->activeGesture(), nullptr);
    gesture (empty, { shifted (empty, 1) });
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 3.0 * second, 480.0);
}

//==============================================================================
TEST_F (TimelineDrag, WheelAndPinch)
{
    // Over a trim knob: 0.5 adds 4 dB, whatever the modifiers.
    wheel (view->trimKnobBounds (2).getCentre(), 0.0f, 0.5f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ (track (2).live->trim.load(), 4.0f);

    // Ctrl with the playhead off screen: zoom in around it, now in the lanes' middle.
    AudioEngine::TestSeam::setPlayPosition (engine, 200 * second);
    const juce::Point<int> lane (800, view->trackTop (1) + 30);
    wheel (lane, 0.0f, 0.25f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), 480.0 / std::exp (0.4), 1.0e-6);
    EXPECT_NEAR (view->sampleToX (200.0 * second), headerWidth + view->laneWidth() / 2.0, 1.0);

    // Shift with a vertical wheel scrolls horizontally.
    const auto start = TimelineView::TestSeam::viewStart (*view);
    wheel (lane, 0.0f, -0.1f, juce::ModifierKeys (shift));
    EXPECT_NEAR (TimelineView::TestSeam::viewStart (*view), start + 70.0 * TimelineView::TestSeam::samplesPerPixel (*view), 0.01);
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 0);

    // Alt: every height, within 48..400.
    wheel (lane, 0.0f, 0.5f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (track (i).live->view.height.load(), 156) << i;
    wheel (lane, 0.0f, 5.0f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (track (3).live->view.height.load(), 400);
    wheel (lane, 0.0f, -9.0f, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (track (0).live->view.height.load(), 48);

    // Plain: vertical scrolls the tracks, a larger horizontal delta the time.
    wheel (lane, 0.0f, 0.5f);
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 0);   // 4 x 48 px fit: nothing to scroll
    view->setAllTrackHeights (400);
    wheel (lane, 0.0f, -0.5f);
    EXPECT_EQ (TimelineView::TestSeam::scrollY (*view), 300);
    const auto before = TimelineView::TestSeam::viewStart (*view);
    wheel (lane, -0.2f, 0.1f);
    EXPECT_NEAR (TimelineView::TestSeam::viewStart (*view), before + 140.0 * TimelineView::TestSeam::samplesPerPixel (*view), 0.01);

    // Pinch of 2: half the samples per pixel, around the playhead.
    const auto spp = TimelineView::TestSeam::samplesPerPixel (*view);
    view->mouseMagnify (at (lane), 2.0f);
    EXPECT_NEAR (TimelineView::TestSeam::samplesPerPixel (*view), spp / 2.0, 1.0e-9);
    EXPECT_NEAR (view->sampleToX (200.0 * second), headerWidth + view->laneWidth() / 2.0, 1.0);
}
