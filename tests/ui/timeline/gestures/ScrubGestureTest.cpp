// The playhead following the pointer on the ruler and with the Scrub tool, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

using Scrub = TimelineMouseFixture;

TEST_F (Scrub, TheRulerLocatesAlongTheDragAndEscapeGoesBack)
{
    // This is the position Escape has to return to, not the 5 s where the press lands.
    AudioEngine::TestSeam::setPlayPosition (engine, 2 * second);
    press ({ xAt (5.0), 30 });
    // The tolerance of 480 samples is one pixel at this zoom.
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 5.0 * second, 480.0);
    dragTo ({ xAt (7.0), 30 });
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 7.0 * second, 480.0);
    EXPECT_FALSE (engine.transport.isPlaying());

    // Alt plays a 90 ms burst at each step.
    dragTo ({ xAt (8.0), 30 }, left (juce::ModifierKeys::altModifier));
    EXPECT_TRUE (engine.transport.isPlaying());
    EXPECT_EQ (engine.transport.samplesUntilStop(), 4320);
    engine.transport.stop();

    EXPECT_TRUE (escape());
    EXPECT_EQ (engine.transport.pendingLocate(), 2 * second);
}

TEST_F (Scrub, TheScrubToolPlaysABurstAtEveryStep)
{
    view->setTool (Tool::scrub);
    const juce::Point<int> from (xAt (3.0), view->trackTop (1) + 40);
    press (from);
    // Stops anything the press started, so the playing state checked below can only come from the
    // drag step.
    engine.transport.stop();
    dragTo (shifted (from, 100));
    // 100 px at 480 samples each is one second, from 3 s to 4 s.
    EXPECT_NEAR ((double) engine.transport.pendingLocate(), 4.0 * second, 480.0);
    EXPECT_TRUE (engine.transport.isPlaying());
    // The same 90 ms as on the ruler, here without Alt: 0.09 x 48000 = 4320 samples.
    EXPECT_EQ (engine.transport.samplesUntilStop(), 4320);
    engine.transport.stop();
}
