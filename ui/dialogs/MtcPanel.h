#pragma once

#include "engine/mtc/Sync.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::mtc
{

/** The settings and status of the time-code chase: the MIDI input, the offset in
    milliseconds, the chase switch, and the state of the code (refreshed at 10 Hz).
    It shows the stored input and offset without applying them, so that the chase starts
    only when the user changes a control. Message thread. */
class Panel : public juce::Component,
              private juce::Timer
{
public:
    /** inputs: the MIDI inputs offered (the system's, unless a test names others). */
    explicit Panel (Sync& sync, juce::Array<juce::MidiDeviceInfo> inputs = juce::MidiInput::getAvailableDevices());
    ~Panel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void applyChoices();
    void showStatus (const juce::String& text, juce::Colour colour);

    Sync& sync;
    juce::Array<juce::MidiDeviceInfo> devices;
    juce::String openError;   // a failed open or a refused switch, shown until the next change of the controls

    juce::Label inputCaption, offsetCaption, status, helpText;
    juce::ComboBox inputList;
    juce::TextEditor offsetField;
    juce::ToggleButton chaseToggle { TRANS ("Aggancia il trasporto al timecode MTC") };

    JUCE_DECLARE_NON_COPYABLE (Panel)
};

} // namespace vesk::mtc
