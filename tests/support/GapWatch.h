#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <time.h>

namespace vesk::test
{

/** The most work the message thread did between two calls of a timer of its own (every
    5 ms unless told) while it runs, in milliseconds of the thread's own CPU time: how long
    work kept it from its loop. CPU time, not the clock, so a busy machine that keeps the
    thread waiting for a core does not count as work done on it. Made on the message
    thread. */
struct GapWatch : private juce::Timer
{
    explicit GapWatch (int periodMs = 5) { startTimer (periodMs); }
    ~GapWatch() override { stopTimer(); }

    static double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    void timerCallback() override
    {
        const auto now = threadCpuMs();
        longest = std::max (longest, now - last);
        last = now;
    }

    double last = threadCpuMs();
    double longest = 0.0;
};

} // namespace vesk::test
