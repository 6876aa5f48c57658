// Time Warp anchors dragged on a clip: the 60 ms they keep from their neighbours, what
// the apply hands over, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
struct Warp : TimelineMouseFixture
{
    std::vector<std::vector<warp::Anchor>> applied;
    juce::int64 a = 0;
    int y = 0;

    Warp()
    {
        a = clip (0, 1.0, 4.0);
        y = view->trackTop (0) + 50;
        setAction (&TimelineView::Actions::warpClip, [this] (juce::int64, std::vector<warp::Anchor> anchors) {
            applied.push_back (std::move (anchors));
        });
        view->setTool (Tool::timeWarp);
    }
};
} // namespace

TEST_F (Warp, AnchorsKeepSixtyMillisecondsFromTheirNeighbours)
{
    // An anchor at 1 s and one at 2 s into the clip; the second dragged left stops 60 ms
    // after the first, then moved right and applied.
    gesture ({ xAt (2.0), y }, {});
    press ({ xAt (3.0), y });
    dragTo ({ xAt (1.5), y });
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 2u);
    EXPECT_EQ (TimelineView::TestSeam::warpAnchors (*view)[1].target, TimelineView::TestSeam::warpAnchors (*view)[0].target + second * 6 / 100);
    dragTo ({ xAt (3.5), y });
    release ({ xAt (3.5), y });
    EXPECT_EQ (TimelineView::TestSeam::warpSelected (*view), -1);
    view->applyWarp();
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_NEAR ((double) applied[0][1].target, 2.5 * second, 480.0);
}

TEST_F (Warp, EscapeTakesBackTheAnchorThePressAddedOrItsMove)
{
    gesture ({ xAt (2.0), y }, {});
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 1u);
    const auto target = TimelineView::TestSeam::warpAnchors (*view)[0].target;

    // A new anchor dragged, then Escape: gone.
    press ({ xAt (3.0), y });
    dragTo ({ xAt (3.5), y });
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 2u);
    EXPECT_TRUE (escape());
    ASSERT_EQ (TimelineView::TestSeam::warpAnchors (*view).size(), 1u);
    EXPECT_EQ (TimelineView::TestSeam::warpSelected (*view), -1);

    // The existing one moved, then Escape: back where it was.
    press ({ xAt (2.0), y });
    dragTo ({ xAt (2.5), y });
    EXPECT_NE (TimelineView::TestSeam::warpAnchors (*view)[0].target, target);
    EXPECT_TRUE (escape());
    EXPECT_EQ (TimelineView::TestSeam::warpAnchors (*view)[0].target, target);
    view->applyWarp();
    EXPECT_TRUE (applied.empty());
}
