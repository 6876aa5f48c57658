#pragma once

#include "base/Settings.h"
#include "ui/main/DeviceStateFile.h"

#include <juce_core/juce_core.h>

namespace vesk::test
{

/** The terms of use accepted, so that no must-accept dialog holds the main window. */
inline void acceptTerms()
{
    settings::write (settings::eulaAccepted, "1");
}

/** Empty settings but the accepted terms, and no saved device: the main component starts
    as on a first run after the terms were accepted. */
inline void freshSettings()
{
    getSettings()->clear();
    acceptTerms();
    deviceStateFile().deleteFile();
}

/** The next main component opens this JACK client for output and input. */
inline void saveDeviceState (const juce::String& device)
{
    juce::XmlElement saved ("DEVICESETUP");
    saved.setAttribute ("deviceType", "JACK");
    saved.setAttribute ("audioOutputDeviceName", device);
    saved.setAttribute ("audioInputDeviceName", device);
    deviceStateFile().getParentDirectory().createDirectory();
    saved.writeTo (deviceStateFile());
}

} // namespace vesk::test
