// A strip's processor: the live one runs the strip's chain (sounding slots only, dry when
// the lock or a slot is busy) and raises the strip's meters; an offline one runs its own
// instances and raises meters of its own; render memory is made once.

#include "engine/StripProcessor.h"
#include "support/GainTestProcessor.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;
using test::gainSlot;

namespace
{
juce::AudioBuffer<float> ones (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, samples);
    return b;
}
} // namespace

TEST (StripProcessor, LiveRunsOnlyTheSoundingSlotsOfTheStripsChain)
{
    auto strip = std::make_shared<TrackLive>();
    auto chain = std::make_shared<InsertChain>();
    chain->slots.push_back (gainSlot (0.5f, 64));
    chain->slots.push_back (gainSlot (0.1f, 32, false));             // not ready
    auto bypassed = gainSlot (0.1f, 16);
    bypassed->bypass = true;
    chain->slots.push_back (bypassed);
    auto noProcessor = std::make_shared<InsertSlot>();
    noProcessor->ready = true;
    chain->slots.push_back (noProcessor);
    chain->slots.push_back (gainSlot (0.5f, -10));                   // negative latency adds nothing
    strip->setChain (chain);

    StripProcessor live (strip);
    auto buffer = ones (256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);

    live.runInserts (buffer, 128, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 127), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 128), 1.0f) << "only the first sample-count samples";
    EXPECT_TRUE (midi.isEmpty());

    EXPECT_EQ (live.insertLatency (false), 64);
    EXPECT_EQ (live.insertLatency (true), 64);
    EXPECT_EQ (&live.meters(), &strip->meters) << "the live processor raises the strip's meters";
}

TEST (StripProcessor, LiveLeavesTheBlockDryOnlyWhileAChainIsInstalledOrASlotPrepared)
{
    auto strip = std::make_shared<TrackLive>();
    auto chain = std::make_shared<InsertChain>();
    chain->slots.push_back (gainSlot (0.5f, 100));
    chain->slots.push_back (gainSlot (0.5f, 0));
    strip->setChain (chain);
    StripProcessor live (strip);
    juce::MidiBuffer midi;

    // Another reader shares the lock: the block runs.
    auto buffer = ones (64);
    strip->chainLock.read();
    live.runInserts (buffer, 64, midi);
    strip->chainLock.endRead();
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.25f);

    // A chain being installed: the block passes dry.
    buffer = ones (64);
    strip->chainLock.write();
    live.runInserts (buffer, 64, midi);
    EXPECT_EQ (live.insertLatency (true), 0) << "the audio thread only tries the lock";
    strip->chainLock.endWrite();
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 1.0f);

    // The message thread has the first slot (preparing it): only that one passes dry.
    std::thread other ([&] { chain->slots[0]->take(); });
    other.join();
    live.runInserts (buffer, 64, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 10), 0.5f);
    chain->slots[0]->user.store (std::thread::id());

    live.runInserts (buffer, 64, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.125f);
}

TEST (StripProcessor, OfflineRunsItsOwnInstancesAndMetersOfItsOwn)
{
    auto strip = std::make_shared<TrackLive>();
    strip->setChain (std::make_shared<InsertChain>());
    strip->chain->slots.push_back (gainSlot (0.1f, 7));   // the live instance: never run here

    std::vector<std::unique_ptr<juce::AudioProcessor>> own;
    own.push_back (std::make_unique<test::GainTestProcessor> (0.5f, 30));
    own.push_back (std::make_unique<test::GainTestProcessor> (0.5f, 12));
    StripProcessor offline (strip, std::move (own));

    auto buffer = ones (64);
    juce::MidiBuffer midi;
    offline.runInserts (buffer, 64, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.25f);
    EXPECT_EQ (offline.insertLatency (true), 42);
    EXPECT_NE (&offline.meters(), &strip->meters);
    EXPECT_EQ (offline.ownInsertCount(), 2u);

    auto& liveInstance = static_cast<test::GainTestProcessor&> (*strip->chain->slots[0]->processor);
    EXPECT_EQ (liveInstance.blocks.load(), 0);
}

TEST (StripProcessor, RenderMemoryIsMadeOnceWhenAsked)
{
    StripProcessor processor (std::make_shared<TrackLive>());
    EXPECT_EQ (processor.memory(), nullptr) << "made only once the strip has something to play";
    EXPECT_EQ (processor.lastTrimGain, -1.0f);

    processor.prepareMemory();
    auto* memory = processor.memory();
    ASSERT_NE (memory, nullptr);
    EXPECT_EQ (memory->delayLineL.size(), 32768u);
    EXPECT_EQ (memory->delayLineR.size(), 32768u);
    EXPECT_EQ (memory->limiter.lookahead, 144);
    processor.prepareMemory();
    EXPECT_EQ (processor.memory(), memory) << "made once";
}
