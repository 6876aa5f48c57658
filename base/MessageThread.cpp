/*
 * Posts a function to the message thread and blocks the caller until it has run or been withdrawn.
 * Caller and callback share one PostedWork, whose mutex decides which comes first, begun or
 * dropped; whichever is set rules out the other.
 */
#include "base/MessageThread.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vesk
{

namespace
{
struct PostedWork
{
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable finished;
    bool begun = false, dropped = false, done = false;
};
} // namespace

bool runOnMessageThread (std::function<void()> work, const std::function<bool()>& keepWaiting)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        work();
        return true;
    }

    // Shared ownership, because a dropped callback may still be queued after this call has
    // returned.
    auto posted = std::make_shared<PostedWork>();
    posted->work = std::move (work);

    const bool sent = juce::MessageManager::callAsync ([posted]
    {
        {
            const std::lock_guard<std::mutex> lock (posted->mutex);
            if (posted->dropped)
                return;
            posted->begun = true;
        }
        posted->work();
        {
            const std::lock_guard<std::mutex> lock (posted->mutex);
            posted->done = true;
        }
        posted->finished.notify_all();
    });
    if (! sent)
        return false;

    std::unique_lock<std::mutex> lock (posted->mutex);
    while (! posted->done)
    {
        if (posted->finished.wait_for (lock, std::chrono::milliseconds (50), [&] { return posted->done; }))
            break;

        // Work that has begun can no longer be withdrawn, so from then on only done ends the wait.
        if (posted->begun || ! keepWaiting)
            continue;

        // Asked without the lock: the question may take its time (a progress window).
        lock.unlock();
        const bool wait = keepWaiting();
        lock.lock();
        // begun is checked again because the callback may have started while the lock was
        // released.
        if (! wait && ! posted->begun)
        {
            posted->dropped = true;
            return false;
        }
    }
    return true;
}

} // namespace vesk
