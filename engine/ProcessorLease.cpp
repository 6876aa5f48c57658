/*
 * Gives one render exclusive use of a session's insert processors. take() gathers the slots of all
 * strips, claims them one by one, then prepares their processors; release() undoes this, and the
 * destructor calls it. The kept flag is set only between a successful take() and its release, so a
 * spare release() does nothing.
 */
#include "engine/ProcessorLease.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <thread>

namespace vesk
{

namespace
{
// The lock covers only the copy of the pointer; that copy keeps the chain alive while its slots
// are read.
void collect (const TrackLive& strip, std::vector<std::shared_ptr<InsertSlot>>& into)
{
    std::shared_ptr<InsertChain> chain;
    {
        const juce::SpinLock::ScopedLockType lock (const_cast<juce::SpinLock&> (strip.chainLock));
        chain = strip.chain;
    }

    if (chain != nullptr)
        for (auto& slot : chain->slots)
            if (slot != nullptr && slot->ready.load() && slot->processor != nullptr)
                into.push_back (slot);
}
} // namespace

ProcessorLease::~ProcessorLease()
{
    release();

    if (slots.empty())
        return;

    // A chain replaced while we rendered may leave us the last owner of a plug-in, which
    // must be destroyed on the message thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([keep = std::move (slots)] {});
}

bool ProcessorLease::take (const Session& session, const std::function<bool()>& keepWaiting)
{
    release();
    if (! slots.empty() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([keep = std::move (slots)] {});
    slots.clear();

    for (auto& track : session.tracks)
        collect (*track.live, slots);
    collect (*session.master, slots);
    for (auto& bus : session.aux)
        collect (*bus, slots);
    for (auto& bus : session.groups)
        collect (*bus, slots);

    // Sorting also puts equal pointers side by side, so a slot found twice is claimed once.
    std::sort (slots.begin(), slots.end());
    slots.erase (std::unique (slots.begin(), slots.end()), slots.end());

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = *slots[i];
        auto lastAsked = juce::Time::getMillisecondCounter();

        while (! slot.tryTake())
        {
            if (juce::Time::getMillisecondCounter() - lastAsked >= 50)
            {
                if (keepWaiting && ! keepWaiting())
                {
                    // Slot i was not obtained: a stop at i = 3 gives back slots 0, 1 and 2.
                    giveBack (i);
                    return false;
                }
                lastAsked = juce::Time::getMillisecondCounter();
            }
            std::this_thread::yield();
        }

        slot.held.store (true);
    }

    // Processors are touched only once every slot is held, so a cancelled take() leaves their
    // state alone.
    for (auto& slot : slots)
    {
        slot->processor->reset();
        slot->processor->setNonRealtime (true);
    }

    kept = true;
    return true;
}

void ProcessorLease::release()
{
    if (! kept)
        return;

    // Done before giving back, as another thread may run a processor from then on.
    for (auto& slot : slots)
    {
        slot->processor->setNonRealtime (false);
        slot->processor->reset();
    }

    giveBack (slots.size());
    kept = false;
}

void ProcessorLease::giveBack (size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Cleared while the slot is still ours; after release() a new holder may have set it.
        slots[i]->held.store (false);
        slots[i]->release();
    }
}

} // namespace vesk
