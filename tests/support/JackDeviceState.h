#pragma once

#include "ui/main/DeviceStateFile.h"

#include <juce_core/juce_core.h>

namespace vesk::test
{

/** Makes the main window's next start open this JACK client for output and input. */
inline void saveJackDeviceState (const juce::String& device)
{
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", device);
    saved.setAttribute ("audioInputDeviceName", device);
    deviceStateFile().getParentDirectory().createDirectory();
    saved.writeTo (deviceStateFile());
}

} // namespace vesk::test
