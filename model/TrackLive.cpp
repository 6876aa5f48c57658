#include "model/TrackLive.h"

#include "dsp/MeterAtomic.h"
#include "model/Retire.h"
#include "model/StripFields.h"

#include <algorithm>

namespace vesk
{

TrackLive::RenderMemory::RenderMemory()
    : delayLineL ((size_t) delayLineSize, 0.0f),
      delayLineR ((size_t) delayLineSize, 0.0f)
{
}

TrackLive::TrackLive() = default;

TrackLive::~TrackLive()
{
    delete renderMemory.load();
}

void TrackLive::prepareRenderMemory()
{
    if (renderMemory.load (std::memory_order_acquire) != nullptr)
        return;

    // Safe from any two threads but the audio thread: one memory wins.
    auto made = std::make_unique<RenderMemory>();
    RenderMemory* expected = nullptr;
    if (renderMemory.compare_exchange_strong (expected, made.get(), std::memory_order_acq_rel))
        made.release();
}

void TrackLive::setChain (std::shared_ptr<InsertChain> newChain)
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const juce::SpinLock::ScopedLockType lock (chainLock);
        chain.swap (newChain);
    }

    // newChain now holds the replaced chain
    if (newChain != nullptr)
        retire (newChain);
}

// Audio thread: one try-lock, a counted reference (no allocation), no waiting. The last
// reference of a replaced chain is held by retire(), so this never frees it. A processor
// that another thread is running (another render, or the host preparing it) is skipped
// for this block, so no processor ever runs on two threads at once.
void TrackLive::processChain (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi) noexcept
{
    std::shared_ptr<InsertChain> current;
    {
        const juce::SpinLock::ScopedTryLockType lock (chainLock);
        if (! lock.isLocked())
            return;
        current = chain;
    }

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    if (current == nullptr || numSamples <= 0)
        return;

    for (auto& slot : current->slots)
    {
        if (slot == nullptr || ! slot->sounding())
            continue;

        // Kept by this thread for a whole render, or taken just for this block.
        const bool keptHere = slot->takenByThisThread();
        if (! keptHere && ! slot->tryTake())
            continue;

        // A view of at most two channels uses the buffer's preallocated channel table.
        buffer.setNotClear();
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), juce::jmin (2, buffer.getNumChannels()), 0,
                                       numSamples);
        midi.clear();
        slot->processor->processBlock (view, midi);

        if (! keptHere)
            slot->release();
    }
}

bool TrackLive::hasExternalInsert() const
{
    std::shared_ptr<InsertChain> current;
    {
        const juce::SpinLock::ScopedLockType sl (const_cast<juce::SpinLock&> (chainLock));
        current = chain;
    }
    if (current == nullptr)
        return false;

    for (const auto& slot : current->slots)
        if (slot != nullptr && ! slot->bypass.load() && slot->description.pluginFormatName != builtinFormatName)
            return true;
    return false;
}

int TrackLive::chainLatency (bool fromAudioThread) const noexcept
{
    std::shared_ptr<InsertChain> current;
    auto& lock = const_cast<juce::SpinLock&> (chainLock);

    if (fromAudioThread)
    {
        if (! lock.tryEnter())
            return 0;
        current = chain;
        lock.exit();
    }
    else
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        current = chain;
    }

    if (current == nullptr)
        return 0;

    // A slot that another thread keeps for a whole render is skipped by processChain on
    // this thread, so it adds no latency here either.
    int total = 0;
    for (auto& slot : current->slots)
        if (slot != nullptr && slot->sounding() && ! slot->heldElsewhere())
            total += juce::jmax (0, slot->processor->getLatencySamples());

    return total;
}

void TrackLive::copySettingsFrom (const TrackLive& o) noexcept
{
    for (auto& f : stripFields)
    {
        if (! f.copied)
            continue;

        if (f.kind == StripField::value)
        {
            f.member.set (*this, f.member.get (o));
        }
        else if (f.kind == StripField::compressor)
        {
            for (auto& c : compressorFields)
                c.member.set (comp, c.member.get (o.comp));
        }
        else if (f.kind == StripField::eq)
        {
            eqSwitch.member.set (eq, eqSwitch.member.get (o.eq));
            for (size_t b = 0; b < eq.bands.size(); ++b)
                for (auto& e : eqBandFields)
                    e.member.set (eq.bands[b], e.member.get (o.eq.bands[b]));
        }
    }
}

void TrackLive::applyRolePreset (int role) noexcept
{
    const auto r = (size_t) std::clamp (role, 0, 4);

    for (auto& f : stripFields)
        if (f.roles != nullptr)
            f.member.set (*this, (*f.roles)[r]);

    for (auto& c : compressorFields)
        c.member.set (comp, c.roles[r]);

    eqSwitch.member.set (eq, eqSwitch.roles[r]);
    for (size_t b = 0; b < eq.bands.size(); ++b)
        for (auto& e : eqBandFields)
            e.member.set (eq.bands[b], e.roles[r][b]);
}

void TrackLive::raiseMeter (std::atomic<float>& meter, float value) noexcept
{
    raiseMeterTo (meter, value);
}

float TrackLive::takeMeter (std::atomic<float>& meter) noexcept
{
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
        first = choice - 50 + 1;
        second = first + 1;
    }

    juce::String label ("IN " + juce::String (first));
    if (second > 0)
        label << "+" << second;
    return label;
}

} // namespace vesk
