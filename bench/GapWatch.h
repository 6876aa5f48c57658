#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>

namespace bench
{

/** The longest time between two calls of a 5 ms timer of the message thread while it
    runs: how long the message thread was kept from its loop. */
struct GapWatch : private juce::Timer
{
    GapWatch() { startTimer (5); }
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

} // namespace bench
