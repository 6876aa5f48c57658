/*
 * Turns the JUCE message loop in short slices from the calling thread, checking a condition or a
 * deadline between them.
 */
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vesk::test
{

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        // One last check, as the slice that used up the time may also have met the condition.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return condition();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

bool runPostedMessages (int timeoutMs)
{
    // Shared with the posted callback, which may still run after a timeout has ended this call.
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return runMessageLoopUntil ([reached] { return *reached; }, timeoutMs);
}

bool runPostedMessageChain (int rounds, int timeoutMs)
{
    for (int i = 0; i < rounds; ++i)
        if (! runPostedMessages (timeoutMs))
            return false;
    return true;
}

void runMessageLoopFor (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    auto* mm = juce::MessageManager::getInstance();

    for (;;)
    {
        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            break;
        // Rounded up so that a remainder such as 0.3 ms still dispatches for 1 ms instead of 0.
        mm->runDispatchLoopUntil ((int) std::ceil (std::min (left, 20.0)));
    }
}

} // namespace vesk::test
