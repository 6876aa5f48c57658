#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class AudioEngine;

/** What the actor hears in the booth: switches the headphone feed on and off, chooses the
    output pair that carries it, sets the levels of the mix, the countdown beeps and the
    director's talkback, chooses the director's microphone, talks while the talkback
    button is held, and meters the feed at 20 Hz.

    It only writes the engine's headphone fields and keeps its choices under "cue.*" in
    the settings; the feed switch itself is never stored, so every panel starts with it
    off. Message thread. */
class CueMixPanel : public juce::Component,
                    private juce::Timer
{
public:
    explicit CueMixPanel (AudioEngine& engine);
    ~CueMixPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    AudioEngine& engine;

    juce::ToggleButton enableToggle, duckToggle;
    juce::ComboBox pairBox, inputBox;
    juce::Slider mixSlider, beepSlider, talkSlider;
    juce::Label pairLabel, mixLabel, beepLabel, talkLabel, micLabel;
    juce::Label infoLabel;
    juce::TextButton talkbackButton;

private:
    /** Rebuilds both boxes and the information text from the current devices. */
    void refreshDevices();

    /** Pushes the controls into the engine (opening the outputs or the second card when
        the feed goes on), then saves; an error switches the feed back off and saves
        nothing. */
    void applyToEngine();

    void saveSettings();

    /** The director is heard only while the button is down and the feed is on. */
    void updateTalkback();

    float heldLeft = 0.0f, heldRight = 0.0f;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueMixPanel)
};

} // namespace vesk
