/*
 * Connects a MIDI input to the parser and, on a timer, the parser to the transport. Messages are
 * decoded as they arrive, whether or not the chase is enabled. Each check takes a copy of the
 * status, asks chaseStep() for a decision and turns it into transport commands.
 */
#include "engine/mtc/Sync.h"

#include "engine/AudioEngine.h"

namespace vesk::mtc
{

Sync::Sync (AudioEngine& engineToDrive, std::function<double()> sessionStartSeconds)
    : engine (engineToDrive), sessionStart (std::move (sessionStartSeconds))
{
    startTimerHz (40);
}

Sync::~Sync()
{
    // The timer goes first so that no check runs during the teardown, then the input that calls
    // back into this object.
    stopTimer();
    closeInput();
}

void Sync::closeInput()
{
    if (input != nullptr)
    {
        input->stop();
        input.reset();
    }
}

juce::String Sync::open (const juce::String& identifier)
{
    JUCE_ASSERT_MESSAGE_THREAD
    closeInput();

    if (identifier.isEmpty())
        return {};

    input = juce::MidiInput::openDevice (identifier, this);
    if (input == nullptr)
        return TRANS ("Impossibile aprire l'ingresso MIDI.");

    input->start();
    return {};
}

void Sync::setEnabled (bool shouldChase)
{
    JUCE_ASSERT_MESSAGE_THREAD
    enabled = shouldChase;
    // Forgetting the lock means that a transport already playing is not stopped with the code,
    // unless the chase starts it again later.
    chase = {};
    mtcRunning = false;
}

Status Sync::status() const
{
    const juce::ScopedLock sl (lock);
    return parser.status (juce::Time::getMillisecondCounterHiRes());
}

void Sync::feed (const juce::MidiMessage& message, double nowMs)
{
    const juce::ScopedLock sl (lock);
    parser.feed (message, nowMs);
}

void Sync::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    feed (message, juce::Time::getMillisecondCounterHiRes());
}

void Sync::timerCallback()
{
    if (! enabled || input == nullptr)
    {
        mtcRunning = false;
        return;
    }
    check (juce::Time::getMillisecondCounterHiRes());
}

void Sync::check (double nowMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Status code;
    {
        // Held only for the copy, so the MIDI thread does not wait for the session callback or the
        // transport writes.
        const juce::ScopedLock sl (lock);
        code = parser.status (nowMs);
    }

    auto& transport = engine.transport;
    const auto result = chaseStep (code, sessionStart ? sessionStart() : 0.0, offsetSeconds, engine.sampleRate(),
                                   transport.isPlaying(), transport.nextPosition(), chase, maxDriftFrames);
    mtcRunning = code.running;

    switch (result.action)
    {
        case Action::locateAndPlay:
            // The position is set before playing, so the audio thread finds it waiting when it
            // sees the start.
            transport.locate (result.target);
            transport.play();
            break;
        case Action::relocate:
            transport.locate (result.target);
            break;
        case Action::stop:
            transport.stop();
            break;
        case Action::none:
            break;
    }
}

} // namespace vesk::mtc
