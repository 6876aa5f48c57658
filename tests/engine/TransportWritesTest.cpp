// The transport writes and the device-rate handler of the main window.

#include "engine/AudioEngine.h"
#include "engine/TransportWrites.h"

#include <gtest/gtest.h>

using namespace vesk;

// The commands write the engine's own fields and no audio block runs here, so each check reads a
// value just as the command left it.
TEST (TransportWrites, PlayStopLocateLoop)
{
    AudioEngine engine;
    engine.stopCountdown = 77;
    transport::play (engine);
    EXPECT_TRUE (engine.playing.load());
    EXPECT_EQ (engine.stopCountdown.load(), 0) << "a play cancels an old timed stop";

    transport::stop (engine);
    EXPECT_FALSE (engine.playing.load());

    // Clamping matters because -1 in this field stands for no pending locate.
    transport::locate (engine, -5);
    EXPECT_EQ (engine.pendingLocate.load(), 0);

    transport::setLoop (engine, 100, 50, true);
    EXPECT_FALSE (engine.loopOn.load()) << "a reversed range does not loop";
    transport::setLoop (engine, 50, 100, true);
    EXPECT_TRUE (engine.loopOn.load());

    // The transport was stopped above, so playFor() itself must set the playing flag. The
    // countdown is still the full 4320 because no block has used any of it.
    transport::playFor (engine, 4320);
    EXPECT_TRUE (engine.playing.load());
    EXPECT_EQ (engine.stopCountdown.load(), 4320);
}

TEST (TransportWrites, DeviceRateHandlerConvertsTheTransport)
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
    // A rate change leaves the new position as a pending locate: 96000 * 44100 / 48000 gives
    // 88200. A locate already pending is converted instead, so 1000 doubles to 2000 and the play
    // position of 96000 is ignored.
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
        // Writing the fields directly skips the range check in setLoop(), so even the empty range
        // 5 to 5 starts with looping on and the handler has to switch it off.
        engine.pendingLocate = c.pending;
        engine.playPosition = c.position;
        engine.loopStart = c.loopStart;
        engine.loopEnd = c.loopEnd;
        engine.loopOn = true;
        double changedTo = 0.0;
        EXPECT_EQ (transport::followDeviceRate (engine, c.newRate, c.sessionRate, [&] (double r) { changedTo = r; }),
                   c.changed) << c.name;
        // A difference of 0.4 Hz must not reach the callback, so changedTo stays 0.0 there.
        EXPECT_EQ (changedTo, c.changed ? c.newRate : 0.0) << c.name;
        EXPECT_EQ (engine.pendingLocate.load(), c.expectPending) << c.name;
        EXPECT_EQ (engine.loopStart.load(), c.expectStart) << c.name;
        EXPECT_EQ (engine.loopEnd.load(), c.expectEnd) << c.name;
        EXPECT_EQ (engine.loopOn.load(), c.expectLoop) << c.name;
    }
}
