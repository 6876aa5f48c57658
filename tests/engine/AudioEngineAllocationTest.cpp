// The engine's audio thread must neither allocate nor free: every allocation made on the
// thread that drives the callback is counted (support/AllocationCounter). The runs go
// through the engine's graph of strip processors, carried over and rebuilt by publishes.

#include "AudioEngineFixtures.h"
#include "model/StripFields.h"
#include "support/AllocationCounter.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Full strips: EQ, compressor, limiter, automation, an insert on every fourth track (a
// latent one on every eighth) and on the buses and master, sends to both aux buses, a
// quarter of the tracks into group bus 1.
std::shared_ptr<Session> busySession (int tracks)
{
    auto s = std::make_shared<Session>();
    const auto asset = sineAsset (48000 * 12, 0.3f, 200.0);
    for (int t = 0; t < tracks; ++t)
    {
        auto& track = addTrack (*s, asset, t * 100);
        applyRolePreset (*track.live, 1); // EQ, compressor and limiter on
        track.live->inputMode = t % 2;
        track.live->armed = t < 4;
        track.live->monitor = t < 4;
        track.live->sendA = -12.0f;
        track.live->sendB = -18.0f;
        track.live->outBus = t % 4 == 3 ? 1 : 0;
        track.volAuto.push_back ({ 1, 0, -6.0f });
        track.volAuto.push_back ({ 2, 48000 * 5, 0.0f });
        if (t % 4 == 0)
            addInsert (*track.live, 0.9f, t % 8 == 0 ? 64 : 0);
    }
    addInsert (*s->aux[0], 0.8f, 32);
    addInsert (*s->groups[0], 0.8f);
    addInsert (*s->master, 0.9f);
    s->master->limiter = true;
    return s;
}
} // namespace

TEST (AudioEngineAllocation, TenSecondsOf128TracksAllocateNothingOnTheAudioThread)
{
    ASSERT_EQ (allocationCounterSeesMalloc(), allocationCounterBuilt());

    // On the audio thread alone, and with the strips spread over three workers from the
    // second block on.
    for (const int threads : { 1, 4 })
    {
        resetAllocationCounts();
        AudioEngine engine (threads);
        AudioEngine::TestSeam::setSpreadThreshold (engine, 0.0);
        SyntheticDevice device (48000.0, 512, 2, 2);
        engine.audioDeviceAboutToStart (&device);
        const auto first = busySession (128);
        engine.setSession (first);

        constexpr int block = 512;
        constexpr int blocks = 48000 * 10 / block;
        juce::AudioBuffer<float> out (2, block), in (2, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                in.setSample (ch, i, 0.1f * (float) std::sin (i * 0.05));

        std::atomic<int> done { 0 };
        std::thread audio ([&] {
            ScopedAllocationWatch watch;
            for (int b = 0; b < blocks; ++b)
            {
                engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(),
                                                         2, block, {});
                done = b + 1;
            }
        });

        // The message thread plays, loops, stops, monitors and publishes while it runs.
        auto waitFor = [&] (int b) { while (done.load() < b) std::this_thread::yield(); };
        waitFor (10);
        engine.transport.play();
        waitFor (200);
        engine.transport.setLoop (48000, 96000, true);
        engine.setSession (std::make_shared<Session> (*first));   // the same strips: processors carried over
        waitFor (300);
        engine.setSession (busySession (128));                    // new strips: a new graph
        waitFor (400);
        engine.transport.stop();
        waitFor (600);
        engine.transport.setLoop (0, 0, false);
        engine.transport.locate (48000);
        engine.transport.play();
        audio.join();

        EXPECT_EQ (allocationCount(), 0) << "allocations on the audio thread, " << threads << " threads";
        EXPECT_EQ (freeCount(), 0) << "frees on the audio thread, " << threads << " threads";
        EXPECT_GT (engine.loudness.samplePeak.load(), 0.0f) << "the run really played";
        EXPECT_EQ (engine.stripsSpread(), threads > 1);
    }
}

TEST (AudioEngineAllocation, SessionsOfManyTracksAllocateNothingOnTheAudioThread)
{
    // Publishes grow the session past the render memory made at construction while the
    // callback runs: the memory for them is made with the publish, not in the callback,
    // and so are the lanes of the strips, spread over three workers.
    AudioEngine engine (4);
    AudioEngine::TestSeam::setSpreadThreshold (engine, 0.0);
    SyntheticDevice device (48000.0, 512, 2, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (busySession (16));
    // Looping keeps the transport from stopping at the session's end, however many blocks
    // the callback runs while the large sessions are built.
    engine.transport.setLoop (0, 48000 * 4, true);
    engine.transport.play();

    constexpr int block = 512;
    juce::AudioBuffer<float> out (2, block), in (2, block);
    in.clear();

    resetAllocationCounts();
    std::atomic<int> done { 0 };
    std::atomic<bool> finish { false };
    std::atomic<float> lastPeak { 0.0f };
    std::thread audio ([&] {
        ScopedAllocationWatch watch;
        while (! finish.load())
        {
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                     block, {});
            lastPeak = out.getMagnitude (0, block);
            ++done;
        }
    });

    auto waitFor = [&] (int b) { while (done.load() < b) std::this_thread::yield(); };
    waitFor (5);
    for (const int tracks : { 600, 2000 })
    {
        engine.setSession (busySession (tracks));
        waitFor (done.load() + 20);
        EXPECT_GT (lastPeak.load(), 0.0f) << tracks << " tracks: the run really played";
    }
    engine.setSession (busySession (16));   // the large memory is given back off the audio thread
    waitFor (done.load() + 5);
    finish = true;
    audio.join();

    EXPECT_EQ (allocationCount(), 0) << "allocations on the audio thread";
    EXPECT_EQ (freeCount(), 0) << "frees on the audio thread";
}

TEST (AudioEngineAllocation, RecordingHeadphonesAndBeepsAllocateNothingOnTheAudioThread)
{
    AudioEngine engine;
    SyntheticDevice device (48000.0, 512, 2, 4);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (busySession (16));
    engine.cue.setEnabled (true);
    engine.cue.setSeparateMix (true);
    engine.cue.holdTalkback (true);
    std::array<juce::int64, CueOutputs::maxBeeps> beeps {};
    for (int b = 0; b < CueOutputs::maxBeeps; ++b)
        beeps[(size_t) b] = 24000 + b * 12000;
    engine.cue.setBeeps (beeps.data(), CueOutputs::maxBeeps);

    const auto folder = juce::File::createTempFile ("alloc-rec");
    std::vector<AudioEngine::RecordTarget> targets;
    for (int t = 0; t < 4; ++t)
        targets.push_back ({ t + 1, folder.getChildFile ("t" + juce::String (t) + ".wav"), t % 3 });

    constexpr int block = 512;
    juce::AudioBuffer<float> out (4, block), in (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            in.setSample (ch, i, 0.1f * (float) std::sin (i * 0.05));

    resetAllocationCounts();
    std::atomic<int> done { 0 };
    std::atomic<bool> finish { false };
    ASSERT_EQ (engine.startRecording (targets), "");
    // Looping keeps the transport from stopping at the session end, however many blocks
    // run between the two recordings on a loaded machine.
    engine.transport.setLoop (0, 96000, true);
    engine.transport.play();
    std::thread audio ([&] {
        ScopedAllocationWatch watch;
        while (! finish.load())
        {
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 4,
                                                     block, {});
            ++done;
        }
    });

    // A second recording starts and stops while the callback runs.
    auto waitFor = [&] (int b) { while (done.load() < b) std::this_thread::yield(); };
    waitFor (100);
    const auto first = engine.stopRecording();
    for (auto& t : targets)
        t.file = t.file.getSiblingFile ("second_" + t.file.getFileName());
    const auto secondStart = engine.startRecording (targets);
    const int mark = done.load();
    waitFor (mark + 100);
    engine.cue.holdTalkback (false);
    waitFor (mark + 150);
    finish = true;
    audio.join();
    EXPECT_EQ (secondStart, "");
    const auto second = engine.stopRecording();

    EXPECT_EQ (allocationCount(), 0) << "allocations on the audio thread";
    EXPECT_EQ (freeCount(), 0) << "frees on the audio thread";
    EXPECT_EQ (first.size(), 4u) << "the run really recorded";
    EXPECT_EQ (second.size(), 4u);
    EXPECT_GT (engine.cue.takePeaks().first, 0.0f);
    folder.deleteRecursively();
}
