/*
 * Holds the strip operations that need care between threads, swapping and reading the insert chain
 * and raising and taking meters, and the text for an input choice. setChain and currentChain meet
 * at chainLock, and a reader leaves with its own shared pointer, so it can walk the slots after
 * the lock is released.
 */
#include "model/TrackLive.h"

#include "dsp/MeterAtomic.h"
#include "model/Retire.h"

namespace vesk
{

TrackLive::TrackLive() = default;
TrackLive::~TrackLive() = default;

void TrackLive::setChain (std::shared_ptr<InsertChain> newChain)
{
    JUCE_ASSERT_MESSAGE_THREAD

    chainLock.write();
    // Only the swap and the slot note happen under the lock; the old chain is retired after it,
    // which keeps the hold short.
    chain.swap (newChain);
    chainLock.noteSlots (chain != nullptr && ! chain->slots.empty());
    chainLock.endWrite();

    // newChain now holds the replaced chain
    if (newChain != nullptr)
        retire (newChain);
}

std::shared_ptr<InsertChain> TrackLive::currentChain() const
{
    auto& lock = const_cast<ChainLock&> (chainLock);
    lock.read();
    auto current = chain;
    lock.endRead();
    return current;
}

bool TrackLive::hasExternalInsert() const
{
    const auto current = currentChain();
    if (current == nullptr)
        return false;

    for (const auto& slot : current->slots)
        if (slot != nullptr && ! slot->bypass.load() && slot->description.pluginFormatName != builtinFormatName)
            return true;
    return false;
}

void StripMeters::raise (std::atomic<float>& meter, float value) noexcept
{
    raiseMeterTo (meter, value);
}

float StripMeters::take (std::atomic<float>& meter) noexcept
{
    // A single exchange, so a peak raised between reading and resetting cannot be lost.
    return meter.exchange (0.0f);
}

juce::String inputLabel (int choice, int fallback)
{
    if (choice < 0)
        choice = juce::jmax (0, fallback);

    int first = 1, second = 0;

    if (choice == 1)
        first = 2;
    else if (choice == 2)
        second = 2;
    else if (choice >= 10 && choice < 50)
        first = choice - 10 + 1;
    else if (choice >= 50)
    {
        // Choice 51 gives first 2 and second 3, so "IN 2+3"; choice 11 is input 2 alone.
        first = choice - 50 + 1;
        second = first + 1;
    }

    juce::String label ("IN " + juce::String (first));
    if (second > 0)
        label << "+" << second;
    return label;
}

} // namespace vesk
