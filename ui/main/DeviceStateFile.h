#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vesk
{

class AudioEngine;

/** The per-user file "audio.xml" (folder "VelmoraQuillory" of the user's application data
    folder) that keeps the main audio device's state between runs. */
juce::File deviceStateFile();

/** The saved device state, or null when the file is absent, not a regular file, or not
    XML the bounded parse reads (a line in the log then). */
std::unique_ptr<juce::XmlElement> readDeviceState (const juce::File& file = deviceStateFile());

/** Writes the engine's device state with "preferredInput" into the file (creating its
    folder), replacing it only when the whole file is written. Nothing is written when
    the device manager has no state to give. Empty on success, else the Italian error.
    Message thread. */
juce::String writeDeviceState (const AudioEngine& engine, const juce::File& file = deviceStateFile());

} // namespace vesk
