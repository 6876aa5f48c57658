#include "model/Retire.h"

#include <juce_events/juce_events.h>

#include <map>

namespace vesk
{

namespace
{
struct Retired
{
    std::map<juce::uint64, std::shared_ptr<const void>> held;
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
    auto keep = std::move (it->second);
    held.erase (it);
    keep.reset();
}
} // namespace

void retire (std::shared_ptr<const void> object)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& r = retired();
    const auto id = ++r.lastId;
    r.held.emplace (id, std::move (object));
    juce::Timer::callAfterDelay (retireDelayMs, [id] { drop (id); });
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
