// The transport's commands and the device-rate handler of the main window.

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

// Playing and loop changes can be read as soon as a command returns, while a locate stays pending
// until the driver runs a block, so the order of driver runs and checks matters here.
TEST (Transport, PlayStopLocateLoop)
{
    AudioEngine engine;
    SyntheticDevice device (48000.0, 512, 0, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (std::make_shared<Session>());
    CallbackDriver driver { engine };
    auto& transport = engine.transport;

    transport.playFor (100);
    transport.play();
    EXPECT_TRUE (transport.isPlaying());
    // These 1024 samples go well past the 100 given to playFor(), so a countdown that survived
    // play() would have stopped the transport by now.
    driver.run (1024, 512);
    EXPECT_TRUE (transport.isPlaying()) << "a play cancels an old timed stop";

    transport.stop();
    EXPECT_FALSE (transport.isPlaying());
    driver.run (1536, 512);   // the fade and the master's tail

    // A negative target is clamped to 0, and nextPosition() already reports the pending locate
    // before any block takes it.
    transport.locate (-5);
    EXPECT_EQ (transport.pendingLocate(), 0);
    EXPECT_EQ (transport.nextPosition(), 0);
    transport.locate (700);
    driver.run (512, 512);
    EXPECT_EQ (transport.pendingLocate(), -1) << "taken at the next sub-block";
    EXPECT_EQ (transport.playPosition(), 700) << "stopped, the position holds";

    transport.setLoop (100, 50, true);
    EXPECT_FALSE (transport.isLooping()) << "a reversed range does not loop";
    EXPECT_FALSE (transport.hasLoopRange());
    transport.setLooping (true);
    EXPECT_FALSE (transport.isLooping());
    transport.setLoop (50, 100, true);
    EXPECT_TRUE (transport.isLooping());
    // Switching off keeps the range: the start still reads 50, and looping can come back without
    // another setLoop().
    transport.setLooping (false);
    EXPECT_FALSE (transport.isLooping());
    EXPECT_EQ (transport.loopStart(), 50);
    transport.setLooping (true);
    EXPECT_TRUE (transport.isLooping());

    // With the loop cleared, the first 4096 samples leave 224 of the 4320 to play, so the stop
    // falls inside the next block of 512.
    transport.setLoop (0, 0, false);
    transport.playFor (4320);
    EXPECT_TRUE (transport.isPlaying());
    driver.run (4096, 512);
    EXPECT_TRUE (transport.isPlaying());
    driver.run (512, 512);
    EXPECT_FALSE (transport.isPlaying()) << "stopped within the block that reached 4320 samples";
}

TEST (Transport, DeviceRateHandlerConvertsTheTransport)
{
    struct Case
    {
        const char* name;
        double newRate, sessionRate;
        juce::int64 pending, position, loopStart, loopEnd;
        bool changed;
        juce::int64 expectPending, expectStart, expectEnd;
        bool expectLoop;
    };
    // Positions scale by newRate / sessionRate and drop the fraction. From 48000 to 8000, 100
    // becomes 16 and 102 becomes 17, but 101 also becomes 16, which leaves an empty loop.
    const Case cases[] = {
        { "within half a hertz", 48000.4, 48000.0, -1, 96000, 48000, 96000, false, -1, 48000, 96000, true },
        { "play position converted", 44100.0, 48000.0, -1, 96000, 48000, 96000, true, 88200, 44100, 88200, true },
        { "pending locate wins", 96000.0, 48000.0, 1000, 96000, 10, 20, true, 2000, 20, 40, true },
        { "short loop survives", 8000.0, 48000.0, -1, 0, 100, 102, true, 0, 16, 17, true },
        { "loop collapsing to nothing goes off", 8000.0, 48000.0, -1, 0, 100, 101, true, 0, 16, 16, false },
        { "empty loop stays off", 8000.0, 48000.0, -1, 0, 5, 5, true, 0, 0, 0, false },
    };
    for (auto& c : cases)
    {
        AudioEngine engine;
        AudioEngine::TestSeam::setPlayPosition (engine, c.position);
        auto& transport = engine.transport;
        // The -1 of a case means no pending locate. Passed to locate() it would be clamped to 0
        // and then win over the play position.
        if (c.pending >= 0)
            transport.locate (c.pending);
        transport.setLoop (c.loopStart, c.loopEnd, true);
        if (c.loopStart >= c.loopEnd)
            EXPECT_FALSE (transport.isLooping()) << c.name;

        double changedTo = 0.0;
        EXPECT_EQ (transport.followDeviceRate (c.newRate, c.sessionRate, [&] (double r) { changedTo = r; }), c.changed)
            << c.name;
        // The 0.0 set above remains when the callback is not called.
        EXPECT_EQ (changedTo, c.changed ? c.newRate : 0.0) << c.name;
        EXPECT_EQ (transport.pendingLocate(), c.expectPending) << c.name;
        EXPECT_EQ (transport.loopStart(), c.expectStart) << c.name;
        EXPECT_EQ (transport.loopEnd(), c.expectEnd) << c.name;
        EXPECT_EQ (transport.isLooping(), c.expectLoop) << c.name;
    }
}
