#include "engine/BeepPositions.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (BeepPositions, IntervalsAndShortPreRolls)
{
    struct Case
    {
        const char* what;
        juce::int64 cue, preroll;
        int count;
        std::vector<juce::int64> expected;
    };
    const std::vector<Case> cases {
        { "one second apart, the last one second before the cue", 240000, 96000, 3, { 96000, 144000, 192000 } },
        // Pre-roll cut at the session start: 0.88 s for three beeps, 0.2933 s apart.
        { "cut at the session start", 48000, 0, 3, { 5760, 19840, 33920 } },
        // 0.5 s of pre-roll for four beeps: 0.25 s apart at least, the first two dropped.
        { "too short a pre-roll", 480000, 456000, 4, { 456000, 468000 } },
        { "no beeps", 240000, 96000, 0, {} },
        { "cue at the pre-roll start", 96000, 96000, 3, {} },
        { "cue before the pre-roll start", 96000, 144000, 3, {} },
    };
    for (auto& c : cases)
        EXPECT_EQ (beepPositions (c.cue, c.preroll, c.count, 48000.0), c.expected) << c.what;
}
