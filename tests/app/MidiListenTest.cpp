// The --midi-listen monitor over the mode's own session and surface, fed the commands the
// MIDI thread would post: a line for each new command text, and the end after its ticks
// with the first track's mute flag.

#include "app/MidiListen.h"

#include <gtest/gtest.h>

#include <sstream>

using vesk::surface::Command;

// Drives the monitor by calling timerCallback by hand, so each command is applied at a known point
// between ticks. Mute toggles: one press leaves the flag at 1, two leave it at 0, yet the second
// press prints nothing because its text equals the last one.
TEST (MidiListen, PrintsEachNewCommandOnceAndEndsAfterItsTicks)
{
    struct Case
    {
        bool testRun;
        int mutePresses;
        int lastTick;
        const char* muteLine;
    };
    for (const auto& c : { Case { true, 1, 201, "mute traccia 1: 1" }, Case { false, 2, 2401, "mute traccia 1: 0" } })
    {
        SCOPED_TRACE (c.testRun ? "test run" : "two minutes");
        commandLine::MidiListen listen;
        ASSERT_EQ (listen.project->session().tracks.size(), 8u);
        EXPECT_EQ (listen.project->getSampleRate(), 48000.0);

        std::ostringstream out;
        int ends = 0, returnValue = -1;
        // Declared after everything it refers to, so it is destroyed before the session, the
        // stream and the counters its callback writes.
        commandLine::MidiListenMonitor monitor (*listen.surface, *listen.project, out, c.testRun, [&] (int value) {
            ++ends;
            returnValue = value;
        });

        monitor.timerCallback();
        EXPECT_EQ (out.str(), "") << "nothing received yet";

        for (int i = 0; i < c.mutePresses; ++i)
        {
            listen.surface->apply ({ Command::mute, 0, 0.0f });
            monitor.timerCallback();
        }
        monitor.timerCallback();
        listen.surface->apply ({ Command::play, 0, 0.0f });
        listen.surface->apply ({ Command::play, 0, 0.0f });
        monitor.timerCallback();

        const auto trackName = listen.project->session().tracks[0].name;
        // Track index 0 is printed as 1, and two play commands between ticks give one line.
        const auto received = "ricevuto: mute 1 -> " + trackName + "\nricevuto: play\n";
        EXPECT_EQ (juce::String (out.str()), received);

        // The earlier ticks count towards the end; the 3000 limit keeps a monitor that never ends
        // from hanging the test.
        while (ends == 0 && monitor.ticks < 3000)
            monitor.timerCallback();
        EXPECT_EQ (monitor.ticks, c.lastTick);
        EXPECT_EQ (ends, 1);
        EXPECT_EQ (returnValue, 0);
        EXPECT_EQ (juce::String (out.str()), received + c.muteLine + "\nfine\n");
        EXPECT_FALSE (monitor.isTimerRunning());
    }
}
