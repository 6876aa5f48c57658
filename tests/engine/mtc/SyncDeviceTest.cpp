// The chase end to end: the engine plays on the JACK dummy device, a feeder thread sends
// MIDI time code at the real 25 fps through the Sync's MIDI callback, and the check runs
// at 40 Hz on the message thread (with no MIDI input open the Sync's own timer does not
// chase, so the test runs the check).

#include "engine/AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "engine/mtc/Sync.h"
#include "support/MtcMessages.h"
#include "support/SecondCardFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesk;

namespace
{
double clockMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Runs the chase's check every 25 ms (on a fixed schedule) until done() returns true after
// a check, or timeoutMs pass; dispatches messages in between.
struct CheckLoop
{
    mtc::Sync& sync;
    double nextCheck = clockMs();
    double lastCheck = 0.0, previousCheck = 0.0;

    bool runUntil (const std::function<bool()>& done, double timeoutMs)
    {
        const double deadline = clockMs() + timeoutMs;
        auto* mm = juce::MessageManager::getInstance();
        while (clockMs() < deadline)
        {
            const double now = clockMs();
            if (now >= nextCheck)
            {
                previousCheck = lastCheck;
                lastCheck = now;
                sync.check (now);
                nextCheck += 25.0;
                if (done())
                    return true;
            }
            mm->runDispatchLoopUntil (1);
        }
        return false;
    }
};
} // namespace

TEST (MtcChaseDevice, FollowsRealTimeCodeAndStopsWhenItStops)
{
    QUILLORY_REQUIRE_JACK()

    AudioEngine engine;
    ASSERT_TRUE (engine.initialise (nullptr));
    ASSERT_NE (engine.deviceManager.getCurrentAudioDevice(), nullptr);
    auto session = std::make_shared<Session>();
    test::addTrack (*session, test::levelAsset (48000 * 30, 0.1f));
    engine.setSession (session);
    const double rate = engine.sampleRate();
    const double frame = rate / 25.0;

    mtc::Sync sync (engine, [] { return 3600.0; });
    sync.setEnabled (true);

    // Quarter frames from 01:00:00:00 at 25 fps: piece p of the sequence that names frame
    // 2k goes out 10 ms x (8k + p) after the start.
    std::atomic<bool> feeding { true };
    std::atomic<double> lastQuarter { 0.0 };
    const double startMs = clockMs();
    const auto start = std::chrono::steady_clock::now();
    std::thread feeder ([&]
    {
        for (int k = 0; feeding; ++k)
        {
            const int frameNumber = 2 * k;
            const auto code = test::quarterFrames (1, 0, frameNumber / 25, frameNumber % 25, 1);
            for (int p = 0; p < 8; ++p)
            {
                std::this_thread::sleep_until (start + std::chrono::milliseconds (10 * (8 * k + p)));
                sync.handleIncomingMidiMessage (nullptr, code[(size_t) p]);
                lastQuarter = clockMs();
            }
        }
    });

    CheckLoop loop { sync };
    const bool started = loop.runUntil ([&] { return engine.transport.isPlaying(); }, 2000.0);
    EXPECT_TRUE (started);
    EXPECT_LT (loop.lastCheck - startMs, 500.0) << "the engine plays within half a second of the code";

    // Let the device take the locate, then follow the code for two seconds. The device's
    // clock is not the code's: a loaded machine's dummy device drops the time it is late, so
    // the distance may pass the chase's 2 frames, but the chase's second check that sees it
    // relocates: no two checks in a row may end farther (where it goes on from, read right
    // after the check).
    double worst = 0.0;
    int farInARow = 0, longestFar = 0;
    loop.runUntil ([&]
    {
        const auto code = sync.status();
        if (clockMs() - startMs > 700.0)
        {
            const double distance = std::abs ((double) engine.transport.nextPosition() - (code.seconds - 3600.0) * rate);
            worst = std::max (worst, distance);
            farInARow = distance > 2.0 * frame ? farInARow + 1 : 0;
            longestFar = std::max (longestFar, farInARow);
        }
        return false;
    }, 2500.0);
    EXPECT_TRUE (engine.transport.isPlaying());
    EXPECT_GT (engine.transport.playPosition(), (juce::int64) (1.5 * rate)) << "the engine really plays";
    EXPECT_LE (longestFar, 1) << "checks in a row more than 2 frames from the code (worst " << worst / frame << " frames)";

    // The feed stops: the first check 150 ms after the last quarter frame stops the transport.
    feeding = false;
    feeder.join();
    const bool stopped = loop.runUntil ([&] { return ! engine.transport.isPlaying(); }, 1000.0);
    ASSERT_TRUE (stopped);
    const double stopAfter = loop.lastCheck - lastQuarter.load();
    const double checkLateness = std::max (0.0, loop.lastCheck - loop.previousCheck - 25.0);
    EXPECT_GE (stopAfter, 150.0);
    EXPECT_LT (loop.previousCheck - lastQuarter.load(), 150.0) << "the check before still saw running code";
    EXPECT_LE (stopAfter, 175.0 + checkLateness) << "stopped " << stopAfter << " ms after the last quarter frame";

    engine.shutdown();
}
