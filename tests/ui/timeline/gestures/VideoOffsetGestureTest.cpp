// The video lane dragged: threshold, snapping to 0 and whole frames, the click that
// locates, and Escape.

#include "support/TimelineMouseFixture.h"
#include "support/ProjectTestAccess.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
struct VideoOffset : TimelineMouseFixture
{
    std::shared_ptr<VideoAsset> video = std::make_shared<VideoAsset>();
    int offsetCalls = 0;
    juce::Point<int> lane;

    VideoOffset()
    {
        video->duration = 60.0;
        video->fps = 25.0;
        video->offset = 0.0;
        fieldsOf (*project).session.video = video;
        // The asset goes straight into the session's fields, so the view is made to lay itself out
        // again by hand.
        view->resized();
        setAction (&TimelineView::Actions::videoOffsetChanged, [this] { ++offsetCalls; });
        lane = { xAt (5.0), 44 + 30 };
    }
};
} // namespace

TEST_F (VideoOffset, NothingUnderFourPixelsThenZeroOrWholeFrames)
{
    press (lane);
    dragTo (shifted (lane, 3));
    EXPECT_EQ (offsetCalls, 0);
    // 100 pixels are a second here, so 7 are 0.07 s or 1.75 frames; rounding alone would give 2
    // frames, but this near to 0 the offset sticks there.
    dragTo (shifted (lane, 7));
    EXPECT_EQ (video->offset.load(), 0.0);
    dragTo (shifted (lane, 33));   // 0.33 s: 8.25 frames
    EXPECT_DOUBLE_EQ (video->offset.load(), 8.0 / 25.0);
    // Measured from the press, not from the last move: -0.33 s is -8.25 frames, rounded to -8.
    dragTo (shifted (lane, -33));
    EXPECT_DOUBLE_EQ (video->offset.load(), -8.0 / 25.0);
    release (shifted (lane, -33));
    EXPECT_GT (offsetCalls, 0);

    // A click on the lane without a drag locates instead.
    gesture (lane, { shifted (lane, 1) });
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 5.0 * second, 480.0);
}

TEST_F (VideoOffset, EscapePutsTheOffsetBackAndLocatesNowhere)
{
    video->offset = 0.2;
    // Drops a pending locate first, so the last check sees only what this drag did.
    AudioEngine::TestSeam::clearLocate (engine);
    press (lane);
    dragTo (shifted (lane, 50));
    EXPECT_NE (video->offset.load(), 0.2);
    EXPECT_TRUE (escape());
    EXPECT_DOUBLE_EQ (video->offset.load(), 0.2);
    // The button comes up after Escape has ended the drag, and that must not count as a click.
    release (shifted (lane, 50));
    EXPECT_LT (engine.transport.pendingLocate(), 0);
}
