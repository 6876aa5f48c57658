#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class AudioEngine;
class Project;

// What the main window paints itself: the time-code display of the toolbar, the status bar
// and the overlay of a running job. Message thread.

/** The play position as time code (REC and a red frame while recording), the format and
    the position in seconds. */
void paintTimecodeDisplay (juce::Graphics& g, juce::Rectangle<int> area, const Project& project, const AudioEngine& engine);

/** The right-hand text of the status bar: device, rate, buffer, inputs, plug-in latency
    and CPU. */
juce::String statusDeviceText (const AudioEngine& engine, const Project& project);

/** The status bar across width: the recording or loading state or the video at the left,
    the device text at the right, the version in the middle. */
void paintStatusBar (juce::Graphics& g, juce::Rectangle<int> bar, int width, const AudioEngine& engine, const Project& project);

/** The box of a running job over the whole window (its status text and progress), or
    nothing while no job reports progress. */
void paintJobOverlay (juce::Graphics& g, juce::Rectangle<int> bounds, const Project& project);

} // namespace vesk
