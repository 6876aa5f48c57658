#pragma once

#include "engine/surface/Surface.h"
#include "model/Project.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <ostream>

/** The timed MIDI monitor of the console (--midi-listen). */
namespace commandLine
{

/** The monitor's timer: at every tick it prints "ricevuto: " and the surface's last
    command text when that text changed since the last tick. When its ticks run out (2400,
    two minutes at 50 ms; 200 in a test run) it prints "mute traccia 1: " with the first
    track's mute flag as 0 or 1, then "fine", stops and calls finished with 0. Message
    thread. */
class MidiListenMonitor : public juce::Timer
{
public:
    MidiListenMonitor (const vesk::surface::Surface& surface, const vesk::Project& project, std::ostream& out,
                       bool testRun, std::function<void (int)> finished);

    void timerCallback() override;

    juce::String lastText;
    int ticks = 0;

private:
    const vesk::surface::Surface& surface;
    const vesk::Project& project;
    std::ostream& out;
    const int tickLimit;
    std::function<void (int)> finished;
};

/** What the mode keeps while it runs: a 48 kHz session of eight tracks driven by a
    surface whose transport buttons do nothing, and the monitor. */
struct MidiListen
{
    MidiListen();

    /** Prints "ingresso MIDI: " and the name of each input, opens every input and prints
        "apertura: " with "ok" or the error. With an input open it starts the monitor every
        50 ms and returns true; with none it returns false at once, since a monitor that
        cannot listen has nothing to report. */
    bool start (std::ostream& out, bool testRun, std::function<void (int)> finished);

    juce::AudioFormatManager formats;
    std::unique_ptr<vesk::Project> project;
    std::unique_ptr<vesk::surface::Surface> surface;
    std::unique_ptr<MidiListenMonitor> monitor;
};

} // namespace commandLine
