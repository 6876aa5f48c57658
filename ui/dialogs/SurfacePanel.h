#pragma once

#include "engine/surface/Surface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::surface
{

/** Chooses the control surface's MIDI input (none, all, or one) and shows the last
    command received (refreshed at 5 Hz). Opening the panel opens the stored input again.
    Message thread. */
class Panel : public juce::Component,
              private juce::Timer
{
public:
    /** inputs: the MIDI inputs offered (the system's, unless a test names others). */
    explicit Panel (Surface& surface, juce::Array<juce::MidiDeviceInfo> inputs = juce::MidiInput::getAvailableDevices());
    ~Panel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void applyChoice();

    Surface& surface;
    juce::Array<juce::MidiDeviceInfo> devices;
    juce::String stored;   // the identifier stored when the panel opened

    juce::Label caption, status, helpText;
    juce::ComboBox inputList;

    JUCE_DECLARE_NON_COPYABLE (Panel)
};

} // namespace vesk::surface
