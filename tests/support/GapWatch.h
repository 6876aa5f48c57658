#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>

namespace vesk::test
{

/** The longest time between two calls of a timer of the message thread (every 5 ms
    unless told) while it runs: how long the message thread was kept from its loop. */
struct GapWatch : private juce::Timer
{
    explicit GapWatch (int periodMs = 5) { startTimer (periodMs); }
    ~GapWatch() override { stopTimer(); }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longest = std::max (longest, now - last);
        last = now;
    }

    double last = juce::Time::getMillisecondCounterHiRes();
    double longest = 0.0;
};

} // namespace vesk::test
