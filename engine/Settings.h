#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{

/** Name of the per-user folder and of the settings file (with ".settings"). */
inline constexpr const char* settingsAppName = "VelmoraQuillory";

/** The per-user settings store: one juce::PropertiesFile, XML, created on the first call
    and alive until the process ends (its destruction saves pending changes). The file is
    "VelmoraQuillory.settings" in the folder "VelmoraQuillory" of the user's application
    data folder (~/.config on Linux).

    Writers set a value and then call saveIfNeeded() on the store; a failed save is not
    reported. Callers never delete the store. Message thread (the first call from any
    thread creates exactly one store). */
juce::PropertiesFile* getSettings();

} // namespace vesk
