#pragma once

#include "engine/mtc/Chase.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vesk
{
class AudioEngine;
}

namespace vesk::mtc
{

/** Listens to one MIDI input for MIDI time code and, while switched on, makes the
    engine's transport chase it: locate and play when the code runs, relocate after too
    much drift on two consecutive checks, stop (what the chase started) when it stops.
    The session's position zero is its time-code start, moved by a user offset. It only
    receives MTC.

    Threads: handleIncomingMidiMessage on the MIDI input's thread, under `lock`; status()
    on any thread; everything else on the message thread. The chase writes the transport
    only through the engine's Transport object. */
class Sync : public juce::MidiInputCallback,
             private juce::Timer
{
public:
    /** Starts the 40 Hz check; opens nothing. sessionStart gives the session's time-code
        start in seconds, asked at every check. */
    Sync (AudioEngine& engine, std::function<double()> sessionStart);

    /** Stops the check and closes the input. */
    ~Sync() override;

    /** Closes the open input and opens the input with this identifier (none for an empty
        one). Empty on success, else "Impossibile aprire l'ingresso MIDI.". */
    juce::String open (const juce::String& identifier);

    bool isOpen() const noexcept { return input != nullptr; }

    /** Switches the chase on or off; either way it starts afresh. */
    void setEnabled (bool shouldChase);
    bool isEnabled() const noexcept { return enabled; }

    /** Seconds added to the code before it becomes a session position. */
    void setOffsetSeconds (double seconds) noexcept { offsetSeconds = seconds; }
    double getOffsetSeconds() const noexcept { return offsetSeconds; }

    /** Whether the code was running at the last check. */
    bool isMtcRunning() const noexcept { return mtcRunning; }

    /** The decoded code at the current clock time. Any thread. */
    Status status() const;

    /** One check of the chase at the clock time nowMs (what the timer runs while the chase
        is on and an input is open): reads the transport, decides, writes the transport. */
    void check (double nowMs);

    /** Largest drift, in frames, that the chase lets pass. */
    static constexpr double maxDriftFrames = 2.0;

    /** Decodes a message that arrived at the clock time nowMs (what the MIDI callback does
        with the current clock). Any thread. */
    void feed (const juce::MidiMessage& message, double nowMs);

    /** MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    void timerCallback() override;
    void closeInput();

    AudioEngine& engine;
    std::function<double()> sessionStart;
    std::unique_ptr<juce::MidiInput> input;

    juce::CriticalSection lock;
    Parser parser;   // guarded by lock

    ChaseState chase;
    bool enabled = false;
    bool mtcRunning = false;
    double offsetSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE (Sync)
};

} // namespace vesk::mtc
