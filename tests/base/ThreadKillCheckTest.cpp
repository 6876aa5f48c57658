// The test main's check: a thread that JUCE would kill by force ends the test at once, by name.

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** Ignores every request to stop until it is released. */
struct Deaf : juce::Thread
{
    Deaf() : juce::Thread ("deaf") {}
    void run() override
    {
        while (! released.load())
            juce::Thread::sleep (5);
    }
    std::atomic<bool> released { false };
};
} // namespace

TEST (ThreadKillCheck, AThreadAboutToBeKilledFailsTheTestThatStopsIt)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            Deaf deaf;
            deaf.startThread();
            deaf.stopThread (50);
        },
        "killed by force, in ThreadKillCheck.AThreadAboutToBeKilledFailsTheTestThatStopsIt");

    // A thread that stops when asked passes.
    Deaf listening;
    listening.startThread();
    listening.released = true;
    EXPECT_TRUE (listening.stopThread (-1));
}
