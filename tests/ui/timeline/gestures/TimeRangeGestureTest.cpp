// The export range on the export bar and the loop region: what a drag sets, what a short
// one clears, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

using TimeRange = TimelineMouseFixture;

TEST_F (TimeRange, ExportRangeUnderFourPixelsIsClearedAndEscapeKeepsTheOldOne)
{
    project->selector().setExportRange (2 * second, 5 * second);
    gesture ({ xAt (8.0), 6 }, { { xAt (8.0) + 3, 6 } });
    EXPECT_EQ (project->settings().exportIn, -1);
    EXPECT_EQ (project->settings().exportOut, -1);
    gesture ({ xAt (8.0), 6 }, { { xAt (9.0), 6 } });
    EXPECT_EQ (project->settings().exportIn, 8 * second);
    EXPECT_EQ (project->settings().exportOut, 9 * second);

    // The whole range dragged from inside it, then Escape.
    press ({ xAt (8.5), 6 });
    dragTo ({ xAt (10.5), 6 });
    EXPECT_EQ (project->settings().exportIn, 10 * second);
    EXPECT_EQ (project->settings().exportOut, 11 * second);
    EXPECT_TRUE (escape());
    EXPECT_EQ (project->settings().exportIn, 8 * second);
    EXPECT_EQ (project->settings().exportOut, 9 * second);
}

TEST_F (TimeRange, LoopFollowsThePointerFromThePressAndEscapeRestoresIt)
{
    int toggles = 0;
    setAction (&TimelineView::Actions::togglesChanged, [&] { ++toggles; });
    engine.transport.setLoop (second, 2 * second, false);

    // Shift on the ruler, dragged left of the press.
    press ({ xAt (6.0), 30 }, left (juce::ModifierKeys::shiftModifier));
    dragTo ({ xAt (4.0), 30 }, left (juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR ((double) engine.transport.loopStart(), 4.0 * second, 480.0);
    EXPECT_NEAR ((double) engine.transport.loopEnd(), 6.0 * second, 480.0);
    EXPECT_TRUE (engine.transport.isLooping());
    EXPECT_GT (toggles, 0);

    EXPECT_TRUE (escape());
    EXPECT_EQ (engine.transport.loopStart(), second);
    EXPECT_EQ (engine.transport.loopEnd(), 2 * second);
    EXPECT_FALSE (engine.transport.isLooping());
}
