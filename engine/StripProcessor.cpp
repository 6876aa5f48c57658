/*
 * Runs a strip's insert plug-ins on the rendering thread, adds up their latency and manages the
 * memory a playing strip needs. A live processor borrows the chain from the shared model under a
 * try-lock, while an offline one walks its own instances without locking. prepareMemory()
 * publishes the render memory through an atomic pointer, which the renderer then picks up. The
 * destructor frees that memory and passes its own plug-ins to the message thread where needed.
 */
#include "engine/StripProcessor.h"

#include <juce_events/juce_events.h>

namespace vesk
{

StripProcessor::RenderMemory::RenderMemory()
    : delayLineL ((size_t) delayRingSize, 0.0f),
      delayLineR ((size_t) delayRingSize, 0.0f)
{
}

StripProcessor::StripProcessor (std::shared_ptr<TrackLive> strip)
    : model (std::move (strip)),
      meterTarget (&model->meters),
      live (true)
{
}

StripProcessor::StripProcessor (std::shared_ptr<TrackLive> strip,
                                std::vector<std::unique_ptr<juce::AudioProcessor>> inserts)
    : model (std::move (strip)),
      meterTarget (&ownMeters),
      live (false),
      own (std::move (inserts))
{
}

StripProcessor::~StripProcessor()
{
    // No renderer may still hold the pointer from memory() at this point.
    delete renderMemory.load();

    // Without a message manager there is no thread to hand over to, so the instances are destroyed
    // here with the other members.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (own.empty() || manager == nullptr || manager->isThisTheMessageThread())
        return;

    // callAsync() takes a std::function, whose callable must be copyable; a vector of unique_ptr
    // is not, so a shared_ptr carries it.
    auto instances = std::make_shared<std::vector<std::unique_ptr<juce::AudioProcessor>>> (std::move (own));
    juce::MessageManager::callAsync ([instances] { instances->clear(); });
}

void StripProcessor::prepareMemory()
{
    if (renderMemory.load (std::memory_order_acquire) != nullptr)
        return;

    // Safe from any two threads but the rendering one: one memory wins.
    auto made = std::make_unique<RenderMemory>();
    RenderMemory* expected = nullptr;
    // The thread that loses the exchange keeps made, which frees its spare copy on return. The
    // release half makes the finished object visible to the acquire load in memory().
    if (renderMemory.compare_exchange_strong (expected, made.get(), std::memory_order_acq_rel))
        made.release();
}

// A view of at most two channels uses the buffer's preallocated channel table.
static void runOne (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int numSamples,
                    juce::MidiBuffer& midi) noexcept
{
    buffer.setNotClear();
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), juce::jmin (2, buffer.getNumChannels()), 0,
                                   numSamples);
    // Each insert starts without MIDI, so events one plug-in emits do not reach the next.
    midi.clear();
    processor.processBlock (view, midi);
}

// One try-lock, a counted reference (no allocation), no waiting. The last reference of a
// replaced chain is held by retire(), so this never frees it.
void StripProcessor::runInserts (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi) noexcept
{
    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    if (numSamples <= 0)
        return;

    if (! live)
    {
        for (auto& processor : own)
            runOne (*processor, buffer, numSamples, midi);
        return;
    }

    if (! model->chainLock.mayHaveSlots() || ! model->chainLock.tryRead())
        return;
    // Copying the shared pointer keeps the chain alive after the lock is released, so the lock is
    // not held while plug-ins run.
    const auto current = model->chain;
    model->chainLock.endRead();
    if (current == nullptr)
        return;

    // The tests short-circuit, so tryTake() is the last one tried and release() is reached only
    // for a slot that was taken.
    for (auto& slot : current->slots)
    {
        // A slot the message thread is preparing passes this block dry.
        if (slot == nullptr || ! slot->sounding() || ! slot->tryTake())
            continue;

        runOne (*slot->processor, buffer, numSamples, midi);
        slot->release();
    }
}

int StripProcessor::insertLatency (bool fromAudioThread) const noexcept
{
    int total = 0;
    if (! live)
    {
        for (auto& processor : own)
            total += juce::jmax (0, processor->getLatencySamples());
        return total;
    }

    std::shared_ptr<InsertChain> current;
    if (fromAudioThread)
    {
        if (! model->chainLock.mayHaveSlots() || ! model->chainLock.tryRead())
            return 0;
        current = model->chain;
        model->chainLock.endRead();
    }
    else
    {
        current = model->currentChain();
    }

    if (current != nullptr)
        for (auto& slot : current->slots)
            if (slot != nullptr && slot->sounding())
                total += juce::jmax (0, slot->processor->getLatencySamples());
    return total;
}

} // namespace vesk
