// The Stretch tool's drag: its limits, the ratio handed over at the release, and Escape
// dropping the preview without handing anything over.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
struct Stretch : TimelineMouseFixture
{
    std::vector<std::pair<double, juce::int64>> stretched;
    juce::int64 a = 0;

    Stretch()
    {
        a = clip (1, 1.0, 1.0);
        setAction (&TimelineView::Actions::stretchClip, [this] (juce::int64 id, double ratio, juce::int64 start) {
            EXPECT_EQ (id, a);
            stretched.push_back ({ ratio, start });
        });
        view->setTool (Tool::stretch);
    }
};
} // namespace

TEST_F (Stretch, TheRightEdgeStretchesBetweenAQuarterAndFourTimes)
{
    // Three times the length gives ratio 3; the preview stops at four times.
    const auto right = body (a, 0.8f);
    press (right);
    dragTo ({ xAt (7.0), right.y });
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).previewLength, 4 * second);
    dragTo ({ xAt (4.0), right.y });
    release ({ xAt (4.0), right.y });
    ASSERT_EQ (stretched.size(), 1u);
    EXPECT_NEAR (stretched[0].first, 3.0, 1.0e-9);
    EXPECT_EQ (stretched[0].second, 1 * second);
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).clipId, 0);
    EXPECT_FALSE (TimelineView::TestSeam::stretch (*view).preview.isValid());

    // A release without a drag keeps the length: nothing.
    gesture (right, {});
    EXPECT_EQ (stretched.size(), 1u);
}

TEST_F (Stretch, EscapeDropsThePreviewAndHandsNothingOver)
{
    const auto right = body (a, 0.8f);
    const auto depth = undoDepth();
    press (right);
    EXPECT_TRUE (TimelineView::TestSeam::stretch (*view).preview.isValid());
    dragTo ({ xAt (3.0), right.y });
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).previewLength, 2 * second);
    EXPECT_TRUE (escape());
    EXPECT_EQ (TimelineView::TestSeam::stretch (*view).clipId, 0);
    EXPECT_FALSE (TimelineView::TestSeam::stretch (*view).preview.isValid());
    release ({ xAt (3.0), right.y });
    EXPECT_TRUE (stretched.empty());
    EXPECT_EQ (find (a).length, second);
    EXPECT_EQ (undoDepth(), depth);
}
