// A track's trim knob dragged: scale, Shift, limits, no undo step, and Escape.

#include "support/TimelineMouseFixture.h"

using namespace vesk;
using namespace vesk::test;

using TrimKnob = TimelineMouseFixture;

TEST_F (TrimKnob, VerticalDragsSetTheTrimWithinTwentyFourDecibels)
{
    const auto knob = view->trimKnobBounds (1).getCentre();
    const auto depth = undoDepth();
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Case { int up; juce::ModifierKeys mods; float from, db; };
    // A pixel is worth 0.25 dB, or 0.04 dB with Shift: 40 up gives 10 or 1.6. From 20 the same
    // drag would reach 30 and stops at 24; 400 down would reach -100 and stops at -24.
    const Case cases[] = {
        { 40, left(), 0.0f, 10.0f }, { 40, left (shift), 0.0f, 1.6f }, { 40, left(), 20.0f, 24.0f }, { -400, left(), 0.0f, -24.0f },
    };
    for (auto& c : cases)
    {
        track (1).live->trim = c.from;
        // The stop halfway must not add up: 5 dB and then 10 dB, both from the press, make 10 and
        // not 15.
        gesture (knob, { shifted (knob, 0, -c.up / 2), shifted (knob, 0, -c.up) }, c.mods);
        EXPECT_FLOAT_EQ (track (1).live->trim.load(), c.db) << c.up << " from " << c.from;
    }
    EXPECT_EQ (undoDepth(), depth);

    track (1).live->trim = -2.0f;
    press (knob);
    dragTo (shifted (knob, 0, -20));
    EXPECT_FLOAT_EQ (track (1).live->trim.load(), 3.0f);
    EXPECT_TRUE (escape());
    EXPECT_FLOAT_EQ (track (1).live->trim.load(), -2.0f);
}
