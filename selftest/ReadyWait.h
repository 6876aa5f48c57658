#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** Asks ready() now and, while it answers false, again every delayMs milliseconds, at most
    retries more times, through juce::Timer::callAfterDelay (never by waiting); then calls
    finished once with its last answer. Once alive is false nothing more is called.
    Message thread. */
void waitUntilReady (std::function<bool()> ready, int retries, int delayMs, std::shared_ptr<std::atomic<bool>> alive,
                     std::function<void (bool)> finished);
