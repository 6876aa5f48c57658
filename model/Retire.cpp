#include "model/Retire.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <map>

namespace vesk
{

namespace
{
struct Held
{
    std::shared_ptr<const void> object;
    double retiredAtMs = 0.0;
};

struct Retired
{
    std::map<juce::uint64, Held> held;
    juce::uint64 lastId = 0;
};

Retired& retired()
{
    static Retired r;
    return r;
}

/** Takes the object out before dropping it: its destructor may retire others. */
void drop (juce::uint64 id)
{
    auto& held = retired().held;
    const auto it = held.find (id);
    if (it == held.end())
        return;
    auto keep = std::move (it->second.object);
    held.erase (it);
    keep.reset();
}

/** Drops the object once the clock says its delay has passed. A timer may fire early (JUCE
    counts a new timer from the timer thread's last tick), so an early one waits again for the
    rest. */
void dropWhenDue (juce::uint64 id)
{
    const auto& held = retired().held;
    const auto it = held.find (id);
    if (it == held.end())
        return;
    const auto left = (double) retireDelayMs - (juce::Time::getMillisecondCounterHiRes() - it->second.retiredAtMs);
    if (left > 0.0)
    {
        juce::Timer::callAfterDelay ((int) std::ceil (left) + 1, [id] { dropWhenDue (id); });
        return;
    }
    drop (id);
}
} // namespace

void retire (std::shared_ptr<const void> object)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& r = retired();
    const auto id = ++r.lastId;
    r.held.emplace (id, Held { std::move (object), juce::Time::getMillisecondCounterHiRes() });
    juce::Timer::callAfterDelay (retireDelayMs, [id] { dropWhenDue (id); });
}

void releaseRetired()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& held = retired().held;
    while (! held.empty())
        drop (held.begin()->first);
}

int retiredCount()
{
    return (int) retired().held.size();
}

} // namespace vesk
