// The control surface on a real project: channel strips on the visible tracks of the bank,
// the strip and transport buttons, messages copied through two ports, and commands still
// queued when the surface goes.

#include "engine/surface/Surface.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using namespace vesk;
using surface::Command;

namespace
{
struct SurfaceFixture
{
    explicit SurfaceFixture (int tracks, std::vector<int> hiddenPositions = {})
    {
        project.newSession (false);
        for (int i = 0; i < tracks; ++i)
            ids.push_back (project.tracks().addTrack());

        std::vector<int> hidden;
        for (int position : hiddenPositions)
            hidden.push_back (ids[(size_t) position]);
        project.tracks().setTracksHidden (hidden, true);

        for (int id : ids)
            if (std::find (hidden.begin(), hidden.end(), id) == hidden.end())
                visible.push_back (id);
    }

    TrackLive& strip (int visibleNumber) { return *project.findTrack (visible[(size_t) visibleNumber])->live; }

    juce::AudioFormatManager formats;
    Project project { formats, 48000.0 };
    std::vector<int> ids, visible;
};

Command strip (int kind, int index, float value = 0.0f)
{
    return { kind, index, value };
}

juce::MidiMessage note (int number)
{
    return juce::MidiMessage::noteOn (1, number, (juce::uint8) 127);
}
} // namespace

TEST (Surface, BanksOfEightStepOverTheVisibleTracks)
{
    SurfaceFixture f (22, { 2, 9 });
    ASSERT_EQ (f.visible.size(), 20u);
    surface::Surface s (f.project, {});

    std::vector<int> offsets;
    for (int i = 0; i < 3; ++i)
    {
        s.apply (strip (Command::bankUp, 0));
        offsets.push_back (s.bankOffset());
    }
    EXPECT_EQ (offsets, (std::vector<int> { 8, 16, 16 }));
    EXPECT_EQ (s.lastCommandText(), "banco +");

    // Strip 1 now drives the 17th visible track; strip 4 the 20th, strip 5 none.
    s.apply (strip (Command::fader, 0, 1.0f));
    EXPECT_FLOAT_EQ (f.strip (16).volumeDb.load(), 12.0f);
    EXPECT_EQ (s.lastCommandText(), "fader 1 -> " + f.project.findTrack (f.visible[16])->name);
    s.apply (strip (Command::mute, 3));
    EXPECT_TRUE (f.strip (19).mute.load());
    s.apply (strip (Command::mute, 4));
    EXPECT_EQ (s.lastCommandText(), "mute 5 (nessuna traccia)");

    s.apply (strip (Command::bankDown, 0));
    EXPECT_EQ (s.bankOffset(), 8);
    s.apply (strip (Command::bankDown, 0));
    EXPECT_EQ (s.bankOffset(), 0);
    s.apply (strip (Command::bankDown, 0));
    EXPECT_EQ (s.bankOffset(), 0);

    // Hidden tracks are skipped: strip 3 is the fourth visible track, not the third track.
    s.apply (strip (Command::solo, 2));
    EXPECT_TRUE (f.strip (2).solo.load());
    EXPECT_FALSE (f.project.findTrack (f.ids[2])->live->solo.load());
}

TEST (Surface, StripCommandsChangeTheLiveStripAsMixerEdits)
{
    SurfaceFixture f (3);
    int armed = 0;
    const Track* armedTrack = nullptr;
    surface::Callbacks callbacks;
    callbacks.toggleArm = [&] (const Track& t) { ++armed; armedTrack = &t; };
    surface::Surface s (f.project, std::move (callbacks));
    const auto undoSteps = f.project.undoSteps().size();
    const auto edits = fieldsOf (f.project).editCount;

    // Three V-pot steps move the pan by 0.15; far turns stop at the ends.
    s.apply (strip (Command::vpot, 1, 3.0f));
    EXPECT_NEAR (f.strip (1).pan.load(), 0.15f, 1.0e-6f);
    s.apply (strip (Command::vpot, 1, -63.0f));
    EXPECT_FLOAT_EQ (f.strip (1).pan.load(), -1.0f);
    EXPECT_EQ (s.lastCommandText(), "manopola 2 -> " + f.project.findTrack (f.visible[1])->name);

    // Mute twice is off again; solo flips.
    s.apply (strip (Command::mute, 0));
    EXPECT_TRUE (f.strip (0).mute.load());
    s.apply (strip (Command::mute, 0));
    EXPECT_FALSE (f.strip (0).mute.load());
    s.apply (strip (Command::solo, 0));
    EXPECT_TRUE (f.strip (0).solo.load());

    // The fader sets the volume: a mixer change, the session modified, no undo step.
    s.apply (strip (Command::fader, 2, 1.0f));
    EXPECT_FLOAT_EQ (f.strip (2).volumeDb.load(), 12.0f);
    s.apply (strip (Command::fader, 0, 0.5f));
    EXPECT_NEAR (f.strip (0).volumeDb.load(), -18.0f, 1.0e-4f);
    EXPECT_EQ (fieldsOf (f.project).editCount, edits + 7) << "every strip change marks the session modified";
    EXPECT_TRUE (f.project.isModified());
    EXPECT_EQ (f.project.undoSteps().size(), undoSteps);

    // Select makes the track current and the only selected one, with a change message.
    ASSERT_TRUE (test::runPostedMessageChain());
    test::ChangeCounter changes (f.project);
    s.apply (strip (Command::select, 1));
    EXPECT_EQ (f.project.selector().selectedTrackIds(), std::vector<int> { f.visible[1] });
    EXPECT_EQ (f.project.selection().currentTrack, f.visible[1]);
    test::runMessageLoopUntil ([&] { return changes.count > 0; }, 2000);
    EXPECT_GT (changes.count, 0);

    // Rec goes through the main window's callback with the track.
    s.apply (strip (Command::rec, 2));
    EXPECT_EQ (armed, 1);
    EXPECT_EQ (armedTrack, f.project.findTrack (f.visible[2]));
    EXPECT_EQ (s.lastCommandText(), "rec 3 -> " + armedTrack->name);
}

TEST (Surface, AStripPastTheLastVisibleTrackChangesNothing)
{
    SurfaceFixture f (12);
    surface::Surface s (f.project, {});
    s.apply (strip (Command::bankUp, 0));
    ASSERT_EQ (s.bankOffset(), 8);
    s.apply (strip (Command::bankUp, 0));
    EXPECT_EQ (s.bankOffset(), 8) << "16 is past the 12 visible tracks";

    s.apply (strip (Command::fader, 5, 1.0f));
    EXPECT_TRUE (s.lastCommandText().endsWith ("(nessuna traccia)")) << s.lastCommandText();
    EXPECT_EQ (s.lastCommandText(), "fader 6 (nessuna traccia)");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (f.strip (i).volumeDb.load(), 0.0f) << "track " << i;
}

TEST (Surface, TransportButtonsCallTheirCallbacks)
{
    SurfaceFixture f (1);
    std::map<juce::String, int> calls;
    surface::Callbacks callbacks;
    callbacks.play = [&] { ++calls["play"]; };
    callbacks.stop = [&] { ++calls["stop"]; };
    callbacks.record = [&] { ++calls["record"]; };
    callbacks.previous = [&] { ++calls["previous"]; };
    callbacks.next = [&] { ++calls["next"]; };

    surface::Surface s (f.project, std::move (callbacks));
    const std::pair<int, const char*> cases[] = { { Command::play, "play" }, { Command::stop, "stop" },
                                                  { Command::record, "record" }, { Command::rew, "previous" },
                                                  { Command::ff, "next" } };
    for (const auto& [kind, name] : cases)
    {
        s.apply (strip (kind, 0));
        EXPECT_EQ (calls[name], 1) << name;
    }
    EXPECT_EQ (s.lastCommandText(), "ff");

    // Empty callbacks are skipped.
    surface::Surface bare (f.project, {});
    for (const auto& c : cases)
        bare.apply (strip (c.first, 0));
    bare.apply (strip (Command::rec, 0));
    EXPECT_EQ (bare.lastCommandText(), "rec 1 -> " + f.project.findTrack (f.visible[0])->name);
}

TEST (Surface, CopiesThroughTwoPortsApplyOnce)
{
    SurfaceFixture f (1);
    int plays = 0;
    bool onMessageThread = true;
    surface::Callbacks callbacks;
    callbacks.play = [&]
    {
        ++plays;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    };
    surface::Surface s (f.project, std::move (callbacks));
    int portA = 0, portB = 0;

    struct Case
    {
        const char* name;
        const void* second;
        double gapMs;
        int applied;
    };
    const Case cases[] = {
        { "two ports within 30 ms", &portB, 10.0, 1 },
        { "one port twice", &portA, 10.0, 2 },
        { "two ports 30 ms apart", &portB, 30.0, 2 },
    };

    double now = 1000.0;
    for (const auto& c : cases)
    {
        plays = 0;
        s.receive (&portA, note (94), now);
        s.receive (c.second, note (94), now + c.gapMs);
        ASSERT_TRUE (test::runPostedMessageChain());
        EXPECT_EQ (plays, c.applied) << c.name;
        now += 1000.0;
    }

    // Other bytes through the other port are not a copy; a release is not a command.
    int stops = 0;
    surface::Callbacks both;
    both.play = [&] { ++plays; };
    both.stop = [&] { ++stops; };
    surface::Surface t (f.project, std::move (both));
    plays = 0;
    t.receive (&portA, note (94), now);
    t.receive (&portB, note (93), now + 1.0);
    t.receive (&portB, juce::MidiMessage (0x90, 94, 0), now + 2.0);
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (plays, 1);
    EXPECT_EQ (stops, 1);

    // From a MIDI input's thread the command is applied on the message thread.
    plays = 0;
    std::thread midi ([&] { s.handleIncomingMidiMessage (nullptr, note (94)); });
    midi.join();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return plays == 1; }, 30000));
    EXPECT_TRUE (onMessageThread);
}

TEST (Surface, CommandsQueuedWhenTheSurfaceGoesAreDropped)
{
    SurfaceFixture f (1);
    int plays = 0;
    surface::Callbacks callbacks;
    callbacks.play = [&] { ++plays; };
    auto s = std::make_unique<surface::Surface> (f.project, std::move (callbacks));

    const int port = 0;
    s->receive (&port, note (94), 1000.0);
    s->receive (&port, note (16), 1100.0);
    s.reset();
    ASSERT_TRUE (test::runPostedMessageChain());
    EXPECT_EQ (plays, 0);
    EXPECT_FALSE (f.strip (0).mute.load());
}

TEST (Surface, OpeningInputsReportsWhatCouldNotBeOpened)
{
    SurfaceFixture f (1);
    surface::Surface s (f.project, {});
    EXPECT_EQ (s.open (""), "");
    EXPECT_FALSE (s.isOpen());
    EXPECT_EQ (s.open ("nessun-ingresso-con-questo-nome"), "Impossibile aprire l'ingresso MIDI.");
    EXPECT_FALSE (s.isOpen());
    if (juce::MidiInput::getAvailableDevices().isEmpty())
        EXPECT_EQ (s.open ("*"), "Impossibile aprire l'ingresso MIDI.") << "no input to open";
}

// A flood from two ports waits on the message thread as one update: the faders
// keep their last position, the V-pots their summed steps, the toggles their parity, a
// button's presses count up to eight, and controls apply in the order of their last
// messages. The MIDI threads take no lock and allocate nothing while an update is pending.
TEST (Surface, AFloodIsCoalescedIntoOneUpdate)
{
    SurfaceFixture f (2);
    std::vector<juce::String> calls;
    surface::Callbacks callbacks;
    callbacks.play = [&] { calls.push_back ("play"); };
    callbacks.stop = [&] { calls.push_back ("stop"); };
    surface::Surface s (f.project, std::move (callbacks));

    const auto fader = [] (int strip, int value) { return juce::MidiMessage::pitchWheel (strip + 1, value); };
    const auto vpot = [] (int strip, int value) { return juce::MidiMessage::controllerEvent (1, 16 + strip, value); };

    // Two ports, each from its own thread, 500,000 messages each; the first message posts.
    int portA = 0, portB = 0;
    const int perPort = 500000;
    s.receive (&portA, fader (0, 0), 0.0);
    test::resetAllocationCounts();
    const auto flood = [&] (const void* port, int offset) {
        const juce::MidiMessage messages[] = { fader (0, 1000), fader (0, 16383), vpot (1, 1), note (16 + 1), note (94) };
        test::ScopedAllocationWatch watch;
        for (int i = 0; i < perPort; ++i)
            s.receive (port, messages[(i + offset) % 5], 100.0 * i + offset);
    };
    std::thread a (flood, &portA, 0), b (flood, &portB, 1);
    a.join();
    b.join();
    if (test::allocationCounterBuilt())
        EXPECT_EQ (test::allocationCount(), 0) << "the MIDI threads allocated";

    // The last message of each control: the fader's top, then play pressed last.
    s.receive (&portA, fader (0, 16383), 1.0e8);
    s.receive (&portA, note (93), 1.0e8 + 100);
    s.receive (&portA, note (94), 1.0e8 + 200);
    ASSERT_TRUE (test::runPostedMessageChain());

    EXPECT_FLOAT_EQ (f.strip (0).volumeDb.load(), surface::faderToDb (1.0f));
    EXPECT_FLOAT_EQ (f.strip (1).pan.load(), 1.0f) << "200,000 steps right, held at the end";
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.back(), "play") << "play was the last message";
    EXPECT_LE (calls.size(), 2u * (surface::Surface::maxPressesPerUpdate + 1));

    // An odd number of presses toggles once; the order of the last messages holds.
    struct Case
    {
        const char* name;
        std::vector<int> notes;
        bool muted;
        std::vector<juce::String> calls;
    };
    const Case cases[] = {
        { "mute three times, then stop, play", { 16, 16, 16, 93, 94 }, true, { "stop", "play" } },
        { "play, stop, mute twice", { 94, 93, 16, 16 }, false, { "play", "stop" } },
        { "stop twice, play eleven times", { 93, 93, 94, 94, 94, 94, 94, 94, 94, 94, 94, 94, 94 }, false,
          { "stop", "stop", "play", "play", "play", "play", "play", "play", "play", "play", "play" } },
    };
    double now = 2.0e8;
    for (const auto& c : cases)
    {
        f.strip (0).mute = false;
        calls.clear();
        for (int n : c.notes)
            s.receive (&portA, note (n), now += 100.0);
        ASSERT_TRUE (test::runPostedMessageChain());
        EXPECT_EQ (f.strip (0).mute.load(), c.muted) << c.name;
        EXPECT_EQ (calls, c.calls) << c.name;
    }
}
