#include "engine/surface/Surface.h"

#include "base/Settings.h"
#include "model/Project.h"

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
std::vector<Track*> visibleTracks (Project& project)
{
    std::vector<Track*> visible;
    for (auto& track : project.session.tracks)
        if (! track.hidden)
            visible.push_back (&track);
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
    *alive = false;
    closeInputs();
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

void Surface::receive (const void* source, const juce::MidiMessage& message, double nowMs)
{
    const auto command = decode (message);
    if (command.kind == Command::none)
        return;

    {
        const juce::ScopedLock sl (lock);
        const juce::MemoryBlock bytes (message.getRawData(), (size_t) message.getRawDataSize());
        if (source != lastSource && bytes == lastMessage && nowMs - lastMessageMs < duplicateMs)
            return;

        lastSource = source;
        lastMessage = bytes;
        lastMessageMs = nowMs;
    }

    juce::MessageManager::callAsync ([this, command, stillAlive = alive]
    {
        if (stillAlive->load())
            apply (command);
    });
}

void Surface::apply (const Command& command)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto visible = visibleTracks (project);

    Track* track = nullptr;
    auto text = commandName (command.kind);
    if (command.isStrip())
    {
        const auto number = (size_t) (bank + command.index);
        if (command.index >= 0 && number < visible.size())
            track = visible[number];

        text << " " << (command.index + 1)
             << (track != nullptr ? " -> " + track->name : " (" + TRANS ("nessuna traccia") + ")");
    }

    {
        const juce::ScopedLock sl (lock);
        commandText = text;
    }

    if (track != nullptr)
    {
        auto& strip = *track->live;
        switch (command.kind)
        {
            case Command::fader:
                strip.volumeDb = faderToDb (command.value);
                project.markModified();
                break;
            case Command::vpot:
                strip.pan = juce::jlimit (-1.0f, 1.0f, strip.pan.load() + command.value * 0.05f);
                project.markModified();
                break;
            case Command::rec:
                if (callbacks.toggleArm)
                    callbacks.toggleArm (*track);
                break;
            case Command::solo:
                strip.solo = ! strip.solo.load();
                project.markModified();
                break;
            case Command::mute:
                strip.mute = ! strip.mute.load();
                project.markModified();
                break;
            case Command::select:
                project.selectTrack (track->id);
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
            bank = bank >= 9 ? bank - 8 : 0;
            break;
        case Command::bankUp:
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
