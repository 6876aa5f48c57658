#pragma once

#include "engine/SecondCard.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** The settings tab "Scheda del direttore": chooses the second device, the headphone
    output pair and the microphone input, and shows the link's state (refreshed at 3 Hz).
    Opening the tab opens the card; closing it closes the card unless the headphones or
    the microphone use it. Message thread. */
class SecondCardPanel : public juce::Component,
                        private juce::Timer,
                        private juce::ChangeListener
{
public:
    explicit SecondCardPanel (SecondCard& card);
    ~SecondCardPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void fillLists();
    void applyChoices();

    SecondCard& card;

    juce::ToggleButton headphonesToggle { TRANS ("Cuffie dell'attore sulla seconda scheda") };
    juce::ToggleButton micToggle { TRANS ("Microfono del direttore dalla seconda scheda") };
    juce::Label pairCaption, inputCaption, helpText, status;
    juce::ComboBox pairList, inputList;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;

    JUCE_DECLARE_NON_COPYABLE (SecondCardPanel)
};

} // namespace vesk
