#pragma once

#include "engine/surface/Command.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vesk
{
class Project;
struct Track;
}

namespace vesk::surface
{

/** What the surface's transport and record buttons do, supplied by the main window. An
    empty function is skipped. */
struct Callbacks
{
    std::function<void()> play;       // start playback unless playing or recording
    std::function<void()> stop;
    std::function<void()> record;     // finish a running recording, else start a free one
    std::function<void()> previous;   // the previous ZEV cue, or marker when there are no cues
    std::function<void()> next;
    std::function<void (const Track&)> toggleArm;
};

/** A Mackie Control surface driving the session: eight faders and V-pots on eight
    visible tracks (banked by eight), the strip buttons, the transport buttons. It listens
    to one MIDI input or all of them and sends nothing back (the faders are not motorised).

    Threads: the MIDI inputs' threads only decode, drop duplicates and note the command
    in fixed atomics (no lock, no allocation), and ask for one update of the message
    thread while none is pending; apply() and everything else run on the message thread.
    A flood is coalesced: between two updates a fader keeps its latest position, a V-pot
    the sum of its steps, a button the count of its presses (more than eight count as
    eight, or nine, keeping a toggle's parity). An update applies each control once, in
    the order of their last messages. Commands still pending when the surface is deleted
    are dropped. */
class Surface : public juce::MidiInputCallback,
                private juce::AsyncUpdater
{
public:
    Surface (Project& project, Callbacks callbacks);
    ~Surface() override;

    /** Closes every open input, then opens the input with this identifier, or every input
        for "*"; an empty identifier leaves the surface off. Empty on success, else
        "Impossibile aprire l'ingresso MIDI." (when nothing could be opened). */
    juce::String open (const juce::String& identifier);

    bool isOpen() const noexcept { return ! inputs.empty(); }

    /** Decodes a message from source that arrived at the clock time nowMs, drops it when
        another source delivered the same bytes less than 30 ms before, and notes it for
        the message thread. Any thread (the MIDI callback passes the input and the clock);
        never waits or allocates. */
    void receive (const void* source, const juce::MidiMessage& message, double nowMs);

    /** Carries out one command on the session. */
    void apply (const Command& command);

    /** The visible-track number of channel strip 0 (a multiple of 8). */
    int bankOffset() const noexcept { return bank; }

    /** What the last applied command did, as the panel shows it. Any thread. */
    juce::String lastCommandText() const;

    /** Copies of one message through two ports arrive within this time. */
    static constexpr double duplicateMs = 30.0;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Most presses of one button applied in one update (a toggle may get one more). */
    static constexpr juce::uint32 maxPressesPerUpdate = 8;

private:
    static constexpr int strips = 8;
    // One slot per control: the faders, the V-pots, then each button kind's strips.
    static constexpr int numSlots = strips * (Command::bankUp - Command::fader + 1);

    void closeInputs();
    bool isCopy (const void* source, const juce::MidiMessage& message, double nowMs);
    void note (const Command& command);
    void handleAsyncUpdate() override;

    Project& project;
    Callbacks callbacks;
    std::vector<std::unique_ptr<juce::MidiInput>> inputs;
    int bank = 0;

    juce::CriticalSection lock;   // guards the panel's text (never taken on a MIDI thread)
    juce::String commandText;

    // The last message: its bytes, a tag of its source and its clock time, packed.
    std::atomic<juce::uint64> lastMessage { 0 };

    // What the MIDI threads noted since the last update, by slot: the messages since, the
    // number of the last one, the latest fader position and the V-pot steps summed.
    std::atomic<juce::uint64> messageCount { 0 };
    std::atomic<juce::uint32> pending[numSlots] {};
    std::atomic<juce::uint64> lastNumber[numSlots] {};
    std::atomic<float> faderPosition[strips] {};
    std::atomic<juce::int64> vpotSteps[strips] {};

    JUCE_DECLARE_NON_COPYABLE (Surface)
};

/** The stored "surface.device": an input's identifier, "*" for all, empty for none. */
juce::String savedDevice();

} // namespace vesk::surface
