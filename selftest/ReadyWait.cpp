/*
 * Polls a condition by rescheduling itself with one retry fewer each time.
 */
#include "selftest/ReadyWait.h"

void waitUntilReady (std::function<bool()> ready, int retries, int delayMs, std::shared_ptr<std::atomic<bool>> alive,
                     std::function<void (bool)> finished)
{
    // Tested first in every round, since the callbacks may refer to an owner that is gone.
    if (! alive->load())
        return;

    const bool done = ready();
    if (done || retries <= 0)
    {
        finished (done);
        return;
    }

    juce::Timer::callAfterDelay (delayMs, [ready = std::move (ready), retries, delayMs, alive, finished = std::move (finished)]
    {
        waitUntilReady (ready, retries - 1, delayMs, alive, finished);
    });
}
