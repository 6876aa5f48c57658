/*
 * Checks that a lease gives one rendering thread the inserts of a whole session, while other
 * threads pass them by, and that a second lease has to wait its turn. Each test parks a thread
 * holding a lease between two promises: `taken` says the lease is held, `finish` lets the thread
 * end. The lease goes with the thread's lambda, so its release can be checked only after the join.
 */
#include "engine/ProcessorLease.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Runs the strip's chain on a block of ones and returns the first sample.
float runChain (TrackLive& strip)
{
    juce::AudioBuffer<float> block (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 64);
    juce::MidiBuffer midi;
    strip.processChain (block, 64, midi);
    // With ones going in, the sample read is the chain's gain: 0.5 through the 0.5 insert, 1.0
    // when it is passed dry.
    return block.getSample (0, 10);
}
} // namespace

TEST (ProcessorLease, KeepsProcessorsForTheRenderingThreadOnly)
{
    Session s;
    auto& live = *addTrack (s, levelAsset (10, 0.5f)).live;
    auto& processor = addInsert (live, 0.5f, 64, false);
    auto& bypassed = addInsert (*s.groups[2], 0.25f, 32, false);
    s.groups[2]->chain->slots.back()->bypass = true;

    std::promise<void> taken, finish;
    float onRenderThread = 0.0f;
    int latencyOnRenderThread = 0;

    std::thread render ([&]
    {
        ProcessorLease lease;
        EXPECT_TRUE (lease.take (s, {}));
        EXPECT_EQ (lease.size(), 2u) << "bypassed slots are kept too";
        onRenderThread = runChain (live);
        latencyOnRenderThread = live.chainLatency (true);
        taken.set_value();
        finish.get_future().wait();
    });

    // Besides waiting for the lease, this makes the plain variables written by the render thread
    // readable here without a race.
    taken.get_future().wait();
    EXPECT_EQ (onRenderThread, 0.5f);
    EXPECT_EQ (latencyOnRenderThread, 64);
    EXPECT_TRUE (processor.isNonRealtime());
    EXPECT_TRUE (bypassed.isNonRealtime());
    EXPECT_EQ (processor.resets.load(), 1);

    EXPECT_EQ (runChain (live), 1.0f) << "another thread passes the kept insert dry";
    EXPECT_EQ (live.chainLatency (true), 0) << "and counts no latency for it";
    EXPECT_EQ (live.chainLatency (false), 0);

    finish.set_value();
    render.join();

    EXPECT_FALSE (processor.isNonRealtime());
    EXPECT_EQ (processor.resets.load(), 2) << "reset before and after the render";
    EXPECT_EQ (runChain (live), 0.5f);
    EXPECT_EQ (live.chainLatency (true), 64);
}

TEST (ProcessorLease, WaitsForAnotherRenderAndCanGiveUp)
{
    Session s;
    auto& live = *addTrack (s, levelAsset (10, 0.5f)).live;
    addInsert (live, 0.5f, 0, false);
    addInsert (*s.master, 0.5f, 0, false);

    std::promise<void> taken, finish;
    std::thread first ([&]
    {
        ProcessorLease lease;
        EXPECT_TRUE (lease.take (s, {}));
        taken.set_value();
        finish.get_future().wait();
    });
    taken.get_future().wait();

    int asked = 0;
    // Declared after the session, so it is destroyed before the slots it holds.
    ProcessorLease second;
    // The callback answers true at 1 and 2 and false at 3, which ends the wait.
    EXPECT_FALSE (second.take (s, [&] { return ++asked < 3; }));
    EXPECT_EQ (asked, 3);
    EXPECT_TRUE (s.master->chain->slots[0]->held.load()) << "giving up leaves the other render's slots alone";

    std::thread release ([&] { std::this_thread::sleep_for (std::chrono::milliseconds (100)); finish.set_value(); });
    EXPECT_TRUE (second.take (s, {})) << "taken once the first render is done";
    EXPECT_EQ (second.size(), 2u);
    release.join();
    first.join();
}
