/*
 * Reuses a kept copy that nobody else holds, updating it from the change log, or copies the
 * session whole when there is none.
 */
#include "model/PublishedCopies.h"

#include <atomic>

namespace vesk
{

std::shared_ptr<Session> PublishedCopies::next (const Session& now, const ChangeLog& changes)
{
    std::shared_ptr<Session> copy;
    juce::uint64 copyCount = 0;
    for (auto it = recent.begin(); it != recent.end(); ++it)
    {
        // A count of 1 means this list is the sole owner.
        if (it->session.use_count() == 1)
        {
            copy = std::move (it->session);
            copyCount = it->changeCount;
            recent.erase (it);
            break;
        }
    }

    if (copy != nullptr)
    {
        // Whatever another thread did with the copy happens before the rewrite.
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto changed = changes.changedSince (copyCount);
        copy->refreshFrom (now, changed ? &*changed : nullptr);
    }
    else
    {
        copy = std::make_shared<Session> (now);
        copy->computeCrossfades();
        copy->assignLanes (laneScratch);
    }

    recent.push_back ({ copy, changes.count() });
    // Dropping the oldest entry gives up only this list's share; another holder keeps that copy
    // alive.
    if (recent.size() > maxKept)
        recent.erase (recent.begin());
    return copy;
}

} // namespace vesk
