/*
 * Turns MIDI from one or more control-surface inputs into changes to tracks and calls to the
 * transport callbacks. receive() decodes a message, drops a copy that came through another input,
 * and lets note() record it in atomics, one slot per control. An asynchronous update then empties
 * the slots on the message thread and hands each command to apply(). Since a slot keeps the latest
 * fader position, a sum of V-pot steps or a number of presses, a burst of messages is merged
 * without a queue.
 */
#include "engine/surface/Surface.h"

#include "base/Settings.h"
#include "model/Project.h"
#include "model/StripControl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vesk::surface
{

namespace
{
juce::String commandName (int kind)
{
    switch (kind)
    {
        case Command::fader:    return "fader";
        case Command::vpot:     return TRANS ("manopola");
        case Command::rec:      return "rec";
        case Command::solo:     return "solo";
        case Command::mute:     return "mute";
        case Command::select:   return "select";
        case Command::rew:      return "rew";
        case Command::ff:       return "ff";
        case Command::stop:     return "stop";
        case Command::play:     return "play";
        case Command::record:   return "record";
        case Command::bankDown: return TRANS ("banco -");
        case Command::bankUp:   return TRANS ("banco +");
        default:                return {};
    }
}

// The session's tracks that are not hidden, in order: what the channel strips reach.
std::vector<const Track*> visibleTracks (Project& project)
{
    std::vector<const Track*> visible;
    for (auto& track : project.session().tracks)
        if (! track.hidden)
            visible.push_back (project.findTrack (track.id));
    return visible;
}

void call (const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

Surface::Surface (Project& projectToDrive, Callbacks callbacksToUse)
    : project (projectToDrive), callbacks (std::move (callbacksToUse))
{
}

Surface::~Surface()
{
    // Inputs stop before the update is cancelled, as a late message could otherwise trigger a new
    // one.
    closeInputs();
    cancelPendingUpdate();
}

void Surface::closeInputs()
{
    for (auto& input : inputs)
        input->stop();
    inputs.clear();
}

juce::String Surface::open (const juce::String& identifier)
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeInputs();

    if (identifier.isEmpty())
        return {};

    for (const auto& device : juce::MidiInput::getAvailableDevices())
    {
        // An asterisk matches each available device. One that fails to open is passed over, and
        // the error text is returned only if none opened.
        if (identifier != "*" && device.identifier != identifier)
            continue;

        if (auto input = juce::MidiInput::openDevice (device.identifier, this))
        {
            input->start();
            inputs.push_back (std::move (input));
        }
    }

    return inputs.empty() ? TRANS ("Impossibile aprire l'ingresso MIDI.") : juce::String();
}

void Surface::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    receive (source, message, juce::Time::getMillisecondCounterHiRes());
}

namespace
{
// The last message as one word: 22 bits of its three bytes, 24 bits of its time in 1/16 ms
// (17 minutes before it wraps) and 18 bits of a tag of its source.
constexpr int timeShift = 22, tagShift = 46;
constexpr juce::uint64 timeMask = (1u << 24) - 1;
// Same unit as the packed time, 1/16 ms, so the two compare directly.
constexpr juce::uint64 copyWindow = (juce::uint64) (Surface::duplicateMs * 16.0);

juce::uint64 sourceTag (const void* source) noexcept
{
    // The multiplication spreads the pointer's bits upwards, and the shift by 46 keeps the top 18
    // of 64.
    return ((juce::uint64) reinterpret_cast<std::uintptr_t> (source) * 0x9E3779B97F4A7C15ull) >> tagShift;
}

juce::uint64 packedBytes (const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    // Reads three bytes without checking the size. receive() calls decode() first, which gives
    // kind none for anything shorter.
    return (juce::uint64) data[0] | ((juce::uint64) (data[1] & 0x7f) << 8) | ((juce::uint64) (data[2] & 0x7f) << 15);
}
} // namespace

bool Surface::isCopy (const void* source, const juce::MidiMessage& message, double nowMs)
{
    const auto bytes = packedBytes (message);
    const auto tag = sourceTag (source);
    // Wraps the clock to 24 bits: 1000.5 ms becomes 16008.
    const auto time = (juce::uint64) std::fmod (std::max (0.0, nowMs) * 16.0, (double) (timeMask + 1));
    const auto packed = bytes | (time << timeShift) | (tag << tagShift);

    auto last = lastMessage.load();
    for (;;)
    {
        const auto lastBytes = last & ((1u << timeShift) - 1);
        const auto lastTime = (last >> timeShift) & timeMask;
        // The mask keeps the difference right across the wrap: from 16777210 to 5 is 11 units.
        const auto since = (time - lastTime) & timeMask;
        // Equal bytes from the same source are a real repeat and pass. A copy returns without
        // being stored, so the window still runs from the first arrival.
        if ((last >> tagShift) != tag && lastBytes == bytes && since < copyWindow)
            return true;
        // On failure, last is reloaded with what another input's thread has just stored, and the
        // test runs again. Of two copies arriving together, the second to get here therefore sees
        // the first.
        if (lastMessage.compare_exchange_weak (last, packed))
            return false;
    }
}

void Surface::note (const Command& command)
{
    if (command.kind < Command::fader || command.kind > Command::bankUp)
        return;
    const bool stripKind = command.isStrip();
    if (stripKind && (command.index < 0 || command.index >= strips))
        return;

    const auto index = stripKind ? command.index : 0;
    // One row of strips slots per kind: mute (5) on strip index 2 is slot 4 * strips + 2.
    // handleAsyncUpdate() reverses this by division and remainder, and kinds without a strip use
    // the first slot of their row.
    const auto slot = (command.kind - Command::fader) * strips + index;
    if (command.kind == Command::fader)
        faderPosition[index].store (command.value);
    else if (command.kind == Command::vpot)
        vpotSteps[index].fetch_add ((juce::int64) command.value);

    lastNumber[slot].store (messageCount.fetch_add (1) + 1);
    // Raised last, because a count above 0 tells handleAsyncUpdate() that the value and the
    // message number are already in place.
    pending[slot].fetch_add (1);
}

void Surface::receive (const void* source, const juce::MidiMessage& message, double nowMs)
{
    const auto command = decode (message);
    // Decoding comes first, so a message without a meaning, such as a note-off, does not replace
    // the one remembered for the copy test.
    if (command.kind == Command::none || isCopy (source, message, nowMs))
        return;

    note (command);
    triggerAsyncUpdate();
}

void Surface::handleAsyncUpdate()
{
    struct Due
    {
        juce::uint64 number;
        int slot;
        juce::uint32 count;
    };
    std::array<Due, numSlots> due;
    size_t numDue = 0;
    for (int slot = 0; slot < numSlots; ++slot)
        if (const auto count = pending[slot].exchange (0); count > 0)
            due[numDue++] = { lastNumber[slot].load(), slot, count };
    // Slots follow the order of their latest messages: play and then stop within one update ends
    // with stop.
    std::sort (due.begin(), due.begin() + (std::ptrdiff_t) numDue, [] (const Due& a, const Due& b) { return a.number < b.number; });

    for (size_t i = 0; i < numDue; ++i)
    {
        const auto kind = Command::fader + due[i].slot / strips;
        const auto index = due[i].slot % strips;
        if (kind == Command::fader)
        {
            apply ({ kind, index, faderPosition[index].load() });
        }
        else if (kind == Command::vpot)
        {
            const auto steps = vpotSteps[index].exchange (0);
            // Zero when the turns cancelled out, or when an earlier update already took the steps
            // of a message that arrived while it ran.
            if (steps != 0)
                apply ({ kind, index, (float) juce::jlimit ((juce::int64) -1000, (juce::int64) 1000, steps) });
        }
        else
        {
            const auto count = due[i].count;
            // Limits the work after a flood of presses. With an even limit, the added lowest bit
            // keeps an odd count odd and an even one even, so the solo and mute toggles end where
            // the full count would have left them.
            for (auto n = count <= maxPressesPerUpdate ? count : maxPressesPerUpdate + (count & 1); n > 0; --n)
                apply ({ kind, index, 0.0f });
        }
    }
}

void Surface::apply (const Command& command)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto visible = visibleTracks (project);

    const Track* track = nullptr;
    auto text = commandName (command.kind);
    if (command.isStrip())
    {
        // With bank 8, strip index 2 reaches the eleventh visible track. Past the last track the
        // pointer stays null, and the command changes nothing but the text.
        const auto number = (size_t) (bank + command.index);
        if (command.index >= 0 && number < visible.size())
            track = visible[number];

        text << " " << (command.index + 1)
             << (track != nullptr ? " -> " + track->name : " (" + TRANS ("nessuna traccia") + ")");
    }

    {
        // Covers only the string that lastCommandText() reads, not the project changes below.
        const juce::ScopedLock sl (lock);
        commandText = text;
    }

    if (track != nullptr)
    {
        auto& strip = *track->live;
        // Within this block the name hides the strips count used for the slots.
        StripControl strips (project);
        switch (command.kind)
        {
            case Command::fader:
                strips.set (strip, track->id, stripRow ("volumeDb"), faderToDb (command.value));
                break;
            case Command::vpot:
                // Each step moves the pan by 0.05 from its live value: 0.9 plus 4 steps would be
                // 1.1 and is held at 1.
                strips.set (strip, track->id, stripRow ("pan"), juce::jlimit (-1.0f, 1.0f, strip.pan.load() + command.value * 0.05f));
                break;
            case Command::rec:
                if (callbacks.toggleArm)
                    callbacks.toggleArm (*track);
                break;
            case Command::solo:
                strips.set (strip, track->id, stripRow ("solo"), strip.solo.load() ? 0.0 : 1.0);
                break;
            case Command::mute:
                strips.set (strip, track->id, stripRow ("mute"), strip.mute.load() ? 0.0 : 1.0);
                break;
            case Command::select:
                project.selector().selectTrack (track->id);
                project.sendChangeMessage();
                break;
            default:
                break;
        }
        return;
    }

    switch (command.kind)
    {
        case Command::rew:    call (callbacks.previous); break;
        case Command::ff:     call (callbacks.next); break;
        case Command::stop:   call (callbacks.stop); break;
        case Command::play:   call (callbacks.play); break;
        case Command::record: call (callbacks.record); break;
        case Command::bankDown:
            // Moves down a whole bank but not below the first track: 16 becomes 8, and 3 becomes
            // 0.
            bank = bank >= 9 ? bank - 8 : 0;
            break;
        case Command::bankUp:
            // Moves up only if the next bank has at least one visible track: with 16 tracks, bank
            // 8 is the last.
            if (bank + 8 < (int) visible.size())
                bank += 8;
            break;
        default:
            break;
    }
}

juce::String Surface::lastCommandText() const
{
    const juce::ScopedLock sl (lock);
    return commandText;
}

juce::String savedDevice()
{
    return settings::read (settings::surfaceDevice);
}

} // namespace vesk::surface
