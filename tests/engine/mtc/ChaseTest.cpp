// The chase's decisions with explicit statuses, and the Sync's check writing a real
// engine's transport at explicit clock times (no device: the test stands in for the clock).

#include "engine/AudioEngine.h"
#include "engine/mtc/Sync.h"
#include "support/MessageLoop.h"
#include "support/MtcMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr double hour = 3600.0;

mtc::Status runningAt (double seconds, int row = 2)
{
    mtc::Status s;
    s.hasTime = true;
    s.running = true;
    s.seconds = seconds;
    s.formatIndex = row;
    return s;
}

mtc::Status stoppedAt (double seconds)
{
    auto s = runningAt (seconds);
    s.running = false;
    return s;
}

mtc::ChaseResult step (const mtc::Status& s, bool playing, juce::int64 position, mtc::ChaseState& state,
                       double offset = 0.0)
{
    return mtc::chaseStep (s, hour, offset, rate, playing, position, state, 2.0);
}

// Feeds the quarter frames of a time code 10 ms apart from startMs; returns the last time.
double feedCode (mtc::Sync& sync, int h, int m, int s, int f, double startMs)
{
    double now = startMs;
    for (const auto& message : test::quarterFrames (h, m, s, f, 1))
    {
        sync.feed (message, now);
        now += 10.0;
    }
    return now - 10.0;
}
} // namespace

TEST (MtcChase, DriftRelocatesOnlyOnTwoConsecutiveChecksPastTwoFrames)
{
    const auto code = runningAt (hour + 10.0);
    const juce::int64 target = 480000;

    struct Case
    {
        const char* name;
        std::vector<juce::int64> drifts;   // position - target at each check
        std::vector<mtc::Action> actions;
    };
    using A = mtc::Action;
    const Case cases[] = {
        { "three frames once", { 5760 }, { A::none } },
        { "three frames twice", { 5760, -5760 }, { A::none, A::relocate } },
        { "two frames never", { 3840, -3840, 3840, 3840, 3840 }, { A::none, A::none, A::none, A::none, A::none } },
        { "a good check in between", { 5760, 0, 5760, 5760 }, { A::none, A::none, A::none, A::relocate } },
        { "counting starts again after a relocate", { 5760, 5760, 5760, 5760 },
          { A::none, A::relocate, A::none, A::relocate } },
    };

    for (const auto& c : cases)
    {
        mtc::ChaseState state;
        state.locked = true;
        for (size_t i = 0; i < c.drifts.size(); ++i)
        {
            const auto r = step (code, true, target + c.drifts[i], state);
            EXPECT_EQ ((int) r.action, (int) c.actions[i]) << c.name << ", check " << i;
            if (r.action == A::relocate)
                EXPECT_EQ (r.target, target) << c.name;
        }
    }

    // The limit follows the code's rate: three frames at 30 fps are 4800 samples.
    mtc::ChaseState state;
    EXPECT_EQ (step (runningAt (hour + 10.0, 5), true, target + 4000, state).action, A::none);
    EXPECT_EQ (step (runningAt (hour + 10.0, 5), true, target + 4000, state).action, A::relocate);
}

TEST (MtcChase, StartsStopsOnlyWhatItStartedAndAppliesTheOffset)
{
    using A = mtc::Action;

    // Running code and a stopped transport: locate and play, and the chase holds the lock.
    mtc::ChaseState state;
    auto r = step (runningAt (hour + 10.08), false, 0, state);
    EXPECT_EQ (r.action, A::locateAndPlay);
    EXPECT_EQ (r.target, 483840);
    EXPECT_TRUE (state.locked);

    // Code gone: the chase stops the transport it started, once.
    r = step (stoppedAt (hour + 10.5), true, 500000, state);
    EXPECT_EQ (r.action, A::stop);
    EXPECT_FALSE (state.locked);
    EXPECT_EQ (step (stoppedAt (hour + 10.5), true, 500000, state).action, A::none);

    // A transport the user started is left playing.
    mtc::ChaseState user;
    EXPECT_EQ (step (stoppedAt (hour + 10.5), true, 500000, user).action, A::none);
    EXPECT_EQ (step (mtc::Status {}, true, 500000, user).action, A::none) << "no code at all";

    // A lock left when the code stopped while the transport stood still does not stop a
    // play that the user starts later.
    mtc::ChaseState stale;
    stale.locked = true;
    EXPECT_EQ (step (stoppedAt (hour), false, 0, stale).action, A::none);
    EXPECT_EQ (step (stoppedAt (hour), true, 48000, stale).action, A::none);

    // The offset: "-250" ms targets 0.25 s earlier, 12.5 ms later; before zero is zero.
    mtc::ChaseState fresh;
    EXPECT_EQ (step (runningAt (hour + 10.0), false, 0, fresh, -0.25).target, 480000 - 12000);
    EXPECT_EQ (step (runningAt (hour + 10.0), false, 0, fresh, 0.0125).target, 480000 + 600);
    EXPECT_EQ (step (runningAt (hour - 5.0), false, 0, fresh).target, 0);
}

TEST (MtcChase, CheckWritesTheEngineTransport)
{
    AudioEngine engine;
    auto& transport = engine.transport;

    // Quarter frames of 01:00:10:00 at 25 fps with a session starting at one hour.
    {
        mtc::Sync sync (engine, [] { return hour; });
        const double last = feedCode (sync, 1, 0, 10, 0, 1000.0);
        transport.playFor (1000);
        transport.stop();
        sync.check (last);
        EXPECT_TRUE (transport.isPlaying());
        EXPECT_EQ (transport.pendingLocate(), 483840);
        EXPECT_EQ (transport.samplesUntilStop(), 0) << "a play cancels an old timed stop";
        EXPECT_TRUE (sync.isMtcRunning());

        // The user stops while the code runs: the next check locates and plays again.
        AudioEngine::TestSeam::clearLocate (engine);
        AudioEngine::TestSeam::setPlayPosition (engine, 490000);
        transport.stop();
        const double later = feedCode (sync, 1, 0, 10, 2, last + 10.0);
        sync.check (later);
        EXPECT_TRUE (transport.isPlaying());
        EXPECT_EQ (transport.pendingLocate(), std::llround ((10.16 + 0.0) * rate));

        // Far off on two checks while playing: relocated, and the position read is the
        // pending locate until the audio thread takes it.
        AudioEngine::TestSeam::clearLocate (engine);
        AudioEngine::TestSeam::setPlayPosition (engine, 600000);
        sync.check (later + 5.0);
        EXPECT_EQ (transport.pendingLocate(), -1);
        sync.check (later + 10.0);
        EXPECT_EQ (transport.pendingLocate(), std::llround ((10.16 + 0.01) * rate));

        // The code stops: 150 ms after the last quarter frame the chase stops what it started.
        AudioEngine::TestSeam::clearLocate (engine);
        sync.check (later + 149.0);
        EXPECT_TRUE (transport.isPlaying());
        sync.check (later + 150.0);
        EXPECT_FALSE (transport.isPlaying());
        EXPECT_FALSE (sync.isMtcRunning());
    }

    // The same code as a full frame starts nothing.
    {
        mtc::Sync sync (engine, [] { return hour; });
        sync.feed (test::fullFrame (1, 0, 10, 0, 1), 1000.0);
        sync.check (1000.0);
        EXPECT_FALSE (transport.isPlaying());
        EXPECT_EQ (transport.pendingLocate(), -1);
        EXPECT_EQ (sync.status().text, "01:00:10:00");
    }

    // A play the user started is never stopped by a chase that did not start it.
    {
        mtc::Sync sync (engine, [] { return hour; });
        transport.play();
        sync.check (5000.0);
        EXPECT_TRUE (transport.isPlaying());
        transport.stop();
    }
}

TEST (MtcChase, TimerChasesOnlyWhenSwitchedOnWithAnInputOpen)
{
    AudioEngine engine;
    mtc::Sync sync (engine, [] { return hour; });
    EXPECT_EQ (sync.open (""), "");
    EXPECT_FALSE (sync.isOpen());
    EXPECT_EQ (sync.open ("nessun-ingresso-con-questo-nome"), "Impossibile aprire l'ingresso MIDI.");
    EXPECT_FALSE (sync.isOpen());

    // Switched on, code arriving on the real clock, but no input: the timer leaves the
    // transport alone and reports no running code.
    sync.setEnabled (true);
    std::atomic<bool> feeding { true };
    std::thread feeder ([&]
    {
        for (int frame = 0; feeding; frame += 2)
            for (const auto& m : test::quarterFrames (1, 0, 0, frame % 25, 1))
            {
                sync.handleIncomingMidiMessage (nullptr, m);
                juce::Thread::sleep (10);
            }
    });
    test::runMessageLoopFor (300);   // time in which a wrongly started transport would show
    EXPECT_TRUE (sync.status().running);
    EXPECT_FALSE (engine.transport.isPlaying());
    EXPECT_FALSE (sync.isMtcRunning());
    feeding = false;
    feeder.join();

    // Switching the chase on again starts it afresh: it forgets that it started the
    // transport, so a code that stops then leaves the transport playing.
    const double now = juce::Time::getMillisecondCounterHiRes();
    sync.check (now);
    EXPECT_TRUE (engine.transport.isPlaying()) << "the code was still running";
    sync.setEnabled (true);
    sync.check (now + 200.0);
    EXPECT_TRUE (engine.transport.isPlaying());
    engine.transport.stop();
}
