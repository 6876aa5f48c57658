#pragma once

#include "engine/AudioEngine.h"
#include "tests/support/PrivateJackServer.h"

#include <cstdlib>

namespace bench
{

/** Makes server this process's JACK server and opens the engine's output on its "system"
    ports, as a saved device state would. False when the server did not start or the
    device did not open. */
inline bool openOnPrivateJack (const vesk::test::PrivateJackServer& server, vesk::AudioEngine& engine)
{
    if (! server.running)
        return false;

    setenv ("JACK_DEFAULT_SERVER", server.name.toRawUTF8(), 1);
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", "system");
    return engine.initialise (&saved) && engine.deviceManager.getCurrentAudioDevice() != nullptr;
}

} // namespace bench
