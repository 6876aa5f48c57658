/*
 * Builds the controllers around one engine and one project, and takes them down again. The engine
 * opens first because the project is created at its sample rate.
 */
#include "support/MainRooms.h"

#include "ui/main/DeviceStateFile.h"

namespace vesk::test
{

MainRooms::MainRooms()
{
    formats.registerBasicFormats();
    const auto saved = readDeviceState();
    engine.initialise (saved.get());

    SessionListener& listener = *this;
    project = std::make_unique<Project> (formats, engine.sampleRate(), ProjectLinks { &listener, &engine.transport, nullptr });
    project->newSession (false);

    recording = std::make_unique<RecordingController> (*project, engine, ui);
    transport = std::make_unique<TransportController> (*project, engine, ui, *recording);
    session = std::make_unique<SessionLifecycle> (*project, engine, ui, *recording, true);
    tick = std::make_unique<MainTick> (*project, engine, ui, display, *recording, *transport, *session);
}

MainRooms::~MainRooms()
{
    // The timer callback uses tick, so it stops before tick is reset.
    stopTimer();
    if (engine.recording.isRecording())
    {
        engine.transport.stop();
        engine.stopRecording();
    }
    // Reverse order of construction: each of these was given references to objects made before it.
    tick.reset();
    session.reset();
    transport.reset();
    recording.reset();
    project.reset();
    engine.shutdown();
}

} // namespace vesk::test
