// Insert edits on the message thread while the engine plays on the JACK dummy device: the
// audio thread (JACK's process thread) must never allocate, free or destroy a processor,
// and every removed slot must be gone once the retire delay has passed.

#include "engine/AudioEngine.h"
#include "fx/PluginHost.h"
#include "model/Retire.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SecondCardFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Added after the engine on the same device: from its first block on, the device's
// callback thread counts its allocations. It plays nothing itself.
struct AudioThreadWatch : juce::AudioIODeviceCallback
{
    // Runs on the device's callback thread. The allocation watch is switched on from here because
    // it applies to the calling thread, so the test thread could not do it on this one's behalf.
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        watchAllocationsOnThisThread (true);
        // The device manager mixes the outputs of its callbacks, so a buffer left unwritten here
        // would add stray samples to the engine's sound.
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        // Counted after the watch is on: whoever sees a block counted knows the audio thread is
        // already being watched.
        ++blocks;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> blocks { 0 };
};

// What the test processors tell as they go.
struct Deaths
{
    // Atomic because a processor reports its end from whichever thread destroys it.
    std::atomic<int> destroyed { 0 };
    std::atomic<int> offMessageThread { 0 };
    // Grows when a processor dies, by the blocks that one had run; those still in a chain are not
    // in the sum.
    std::atomic<int> blocksRun { 0 };
};
} // namespace

TEST (PluginHostStress, AThousandEditsWhilePlayingLeaveTheAudioThreadClean)
{
    QUILLORY_REQUIRE_JACK()
    ASSERT_TRUE (allocationCounterSeesMalloc());

    auto session = std::make_shared<Session>();
    for (int t = 0; t < 3; ++t)
        addTrack (*session, levelAsset (48000 * 2, 0.1f));
    // Shared ownership of the strips, declared before the engine and so released after it.
    std::vector<std::shared_ptr<TrackLive>> strips;
    for (auto& track : session->tracks)
        strips.push_back (track.live);

    AudioEngine engine;
    ASSERT_TRUE (engine.initialise (nullptr));
    ASSERT_NE (engine.deviceManager.getCurrentAudioDevice(), nullptr);
    engine.setSession (session);
    // Looping keeps the transport playing however long the edits take.
    engine.transport.setLoop (0, 48000, true);
    engine.transport.play();

    // Cleared before the watch is attached, so that the counts checked at the end start from zero
    // with the first watched block.
    resetAllocationCounts();
    AudioThreadWatch watch;
    engine.deviceManager.addAudioCallback (&watch);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return watch.blocks.load() > 2; }, 30000)) << "the device does not run";

    PluginHost host ([&] { return engine.sampleRate(); });
    // Shared with the destroy handlers: processors still in a chain at the end die with the
    // strips, after this local is gone.
    auto deaths = std::make_shared<Deaths>();
    // Weak, so that the list can tell when a slot dies without keeping it alive.
    std::vector<std::weak_ptr<InsertSlot>> removed;
    int made = 0;

    const auto sizeOf = [] (TrackLive& strip)
    {
        return strip.chain != nullptr ? (int) strip.chain->slots.size() : 0;
    };
    const auto addGain = [&] (TrackLive& strip)
    {
        // Processors 0, 3, 6 and so on get 32, the others 0.
        auto processor = std::make_unique<GainTestProcessor> (0.9f, made % 3 == 0 ? 32 : 0);
        // The raw pointer stays good when the unique_ptr moves into the slot, since only the
        // ownership moves.
        processor->onDestroy = [deaths, p = processor.get()]
        {
            ++deaths->destroyed;
            deaths->blocksRun += p->blocks.load();
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++deaths->offMessageThread;
        };
        // A failed ASSERT leaves only this lambda; the loop below checks for a fatal failure to
        // end the test.
        ASSERT_EQ (host.prepareStereo (*processor), "");
        auto slot = std::make_shared<InsertSlot>();
        slot->processor = std::move (processor);
        // Set before appendInsert, so the slot is complete when the audio thread first meets it.
        slot->ready = true;
        host.appendInsert (strip, slot);
        ++made;
    };

    // A fixed seed repeats the same choice of edits from run to run.
    juce::Random random (53);
    const BuiltinFx::Kind kinds[] = { BuiltinFx::Kind::filter, BuiltinFx::Kind::delay, BuiltinFx::Kind::chorus };
    const int startBlocks = watch.blocks.load();
    for (int edit = 0; edit < 1000; ++edit)
    {
        auto& strip = strips[(size_t) random.nextInt (3)];
        const int size = sizeOf (*strip);
        int op = random.nextInt (4);
        // Keeps chains at six slots or fewer: an add drawn at size 6 becomes a removal, leaving 5.
        if (op == 0 && size >= 6)
            op = 1;

        switch (op)
        {
            case 0:
                if (random.nextBool())
                    addGain (*strip);
                else
                    host.addBuiltin (strip, kinds[random.nextInt (3)]);
                break;
            case 1:
                // An empty chain has nothing to remove, and nextInt needs a range above zero.
                if (size > 0)
                {
                    const int index = random.nextInt (size);
                    // Noted before the removal, while the index still names this slot.
                    removed.push_back (strip->chain->slots[(size_t) index]);
                    host.removeInsert (*strip, index);
                }
                break;
            case 2:
                // The index runs from 0 to size, one past the last slot, so edits that point
                // outside the chain are mixed in with real ones.
                host.moveInsert (*strip, random.nextInt (size + 1), random.nextBool() ? 1 : -1);
                break;
            default:
                host.setBypass (*strip, random.nextInt (size + 1), random.nextBool());
                break;
        }
        if (testing::Test::HasFatalFailure())
            return;

        runMessageLoopFor (2);   // the edits come spread over time while the audio thread plays
    }
    // Taken before the wait below, whose blocks would otherwise pass for blocks played during the
    // edits.
    const int editBlocks = watch.blocks.load() - startBlocks;

    // Every removed slot goes once the retire delay has passed.
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        return std::all_of (removed.begin(), removed.end(), [] (auto& w) { return w.expired(); });
    }, retireDelayMs + 2000)) << "removed slots still alive";

    // Detached before the checks, so no more watched blocks arrive while the counts are read, and
    // the engine keeps no pointer to a local object.
    engine.deviceManager.removeAudioCallback (&watch);
    engine.transport.stop();
    engine.shutdown();

    EXPECT_EQ (allocationCount(), 0) << "allocations on the audio thread";
    EXPECT_EQ (freeCount(), 0) << "frees on the audio thread";
    EXPECT_GT (editBlocks, 20) << "the device played while the edits ran";
    EXPECT_GT (removed.size(), 100u);
    // Only the gain processors report their end, and about half of the adds are built-ins, hence a
    // lower bound than for the removed slots.
    EXPECT_GT (deaths->destroyed.load(), 50);
    EXPECT_GT (deaths->blocksRun.load(), 0) << "the audio thread ran the inserts";
    EXPECT_EQ (deaths->offMessageThread.load(), 0) << "processors destroyed off the message thread";
}
