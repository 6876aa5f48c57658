// The live engine's track strips spread over worker threads: the samples of the audio
// thread alone whatever the block, each insert on one thread at a time, and the spread
// switched on past the threshold and off again once the load has gone.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "model/StripFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Full strips with what a track's mix depends on: clips of their own, EQ, compressor,
// limiter, volume and pan automation, latent inserts (delay compensation), sends, group
// buses, polarity, mute, monitored input; inserts noting the threads they ran on.
struct Strips
{
    explicit Strips (int tracks)
    {
        session = std::make_shared<Session>();
        for (int t = 0; t < tracks; ++t)
        {
            auto asset = sineAsset (48000 * 4, 0.05f + 0.01f * (float) (t % 7), 37.0 + 11.0 * t);
            auto& track = addTrack (*session, asset, t * 331);
            auto& live = *track.live;
            applyRolePreset (live, 1 + t % 3);
            live.sendA = -10.0f - (float) (t % 5);
            live.sendB = t % 3 == 0 ? -6.0f : -80.0f;
            live.outBus = t % 5 == 4 ? 1 + t % 4 : 0;
            live.pan = -0.8f + 0.05f * (float) (t % 33);
            live.invert = t % 9 == 5;
            live.mute = t % 17 == 16;
            live.armed = t < 3;
            live.monitor = t < 3;
            live.inputMode = t % 2;
            live.autoMode = t % 4 == 1 ? 1 : 0;
            track.volAuto.push_back ({ 1, 0, -9.0f });
            track.volAuto.push_back ({ 2, 48000, 0.0f });
            track.panAuto.push_back ({ 3, 0, 0.5f });
            track.panAuto.push_back ({ 4, 48000 * 2, -0.5f });
            if (t % 3 == 0)
            {
                auto& insert = addInsert (live, 0.7f + 0.01f * (float) t, t % 6 == 0 ? 17 * (t + 1) : 0);
                insert.noteThreads = true;
                inserts.push_back (&insert);
            }
        }
        addInsert (*session->aux[0], 0.8f, 40);
        addInsert (*session->groups[1], 0.9f, 8);
        session->master->limiter = true;
    }

    std::shared_ptr<Session> session;
    std::vector<GainTestProcessor*> inserts;
};

/** What an engine of `threads` plays of a fresh `Strips` session: 4 s at `block`, with a
    loop across a block, input on two channels. */
juce::AudioBuffer<float> play (int threads, int block, Strips& strips)
{
    AudioEngine engine (threads);
    if (threads > 1)
        AudioEngine::TestSeam::setSpreadThreshold (engine, 0.0);
    SyntheticDevice device (48000.0, block, 2, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (strips.session);
    engine.transport.setLoop (48000 + 100, 48000 * 2 + 377, true);
    engine.transport.play();

    CallbackDriver driver { engine, 2, 2, {} };
    for (int ch = 0; ch < 2; ++ch)
    {
        driver.inputData.emplace_back ((size_t) 48000 * 5, 0.0f);
        for (size_t i = 0; i < driver.inputData.back().size(); i += 997 + (size_t) ch * 13)
            driver.inputData.back()[i] = 0.5f;
    }
    auto out = driver.run (48000 * 4, block);
    EXPECT_EQ (engine.stripsSpread(), threads > 1) << threads << " threads, blocks of " << block;
    return out;
}
} // namespace

TEST (LiveStripPool, SpreadStripsPlayTheSamplesOfOneThread)
{
    for (const int block : { 512, 3000 })
    {
        Strips alone (64), spread (64);
        const auto reference = play (1, block, alone);
        const auto result = play (4, block, spread);
        ASSERT_GT (reference.getMagnitude (0, 0, reference.getNumSamples()), 0.01f) << block;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (reference.getReadPointer (ch), result.getReadPointer (ch),
                                    sizeof (float) * (size_t) reference.getNumSamples()),
                       0)
                << "channel " << ch << ", blocks of " << block;

        std::set<std::thread::id> threads;
        for (auto* insert : spread.inserts)
        {
            EXPECT_EQ (insert->overlaps.load(), 0) << "an insert ran on two threads at once";
            const auto seen = insert->threadsSeen();
            threads.insert (seen.begin(), seen.end());
        }
        EXPECT_GT (threads.size(), 1u) << "the inserts ran on the audio thread alone, blocks of " << block;
    }
}

TEST (LiveStripPool, SpreadPastTheThresholdAndBackWhenTheLoadGoes)
{
    // Four strips whose inserts take 1.5 ms a block: 56 % of a 512-sample block on one
    // thread, then nothing. Under ThreadSanitizer the strips alone may take a whole block
    // on a loaded machine: there the threshold is three blocks, the inserts 3.75.
   #if defined(__SANITIZE_THREAD__)
    constexpr int busyMicroseconds = 10000;
   #else
    constexpr int busyMicroseconds = 1500;
   #endif
    Strips strips (4);
    std::vector<GainTestProcessor*> busy;
    for (auto& track : strips.session->tracks)
    {
        auto& insert = addInsert (*track.live, 1.0f);
        insert.busyMicroseconds = busyMicroseconds;
        busy.push_back (&insert);
    }

    AudioEngine engine (4);
   #if defined(__SANITIZE_THREAD__)
    AudioEngine::TestSeam::setSpreadThreshold (engine, 3.0);
   #endif
    SyntheticDevice device (48000.0, 512, 0, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (strips.session);
    engine.transport.setLoop (0, 48000 * 3, true);
    engine.transport.play();
    CallbackDriver driver { engine };

    EXPECT_FALSE (engine.stripsSpread()) << "one thread to begin with";
    driver.run (512 * 2, 512);
    EXPECT_TRUE (engine.stripsSpread()) << "past the threshold";

    for (auto* insert : busy)
        insert->busyMicroseconds = 0;
    const auto calmFrom = driver.fed;
    bool back = false;
    for (int b = 0; b < 3000 && ! back; ++b)
    {
        driver.run (512, 512);
        back = ! engine.stripsSpread();
    }
    EXPECT_TRUE (back) << "still spread with nothing to do";
    EXPECT_GE (driver.fed - calmFrom, 48000) << "back only after a second below the threshold";
}
