/*
 * Lets the user pick the second audio device and what it carries, with the SecondCard object
 * holding the routing. The constructor loads the card's settings, opens it and then fills the
 * lists from the open device. From there the user's choices go through applyChoices into the
 * routing and are saved, while device changes come back as change messages that rebuild the lists.
 * A 3 Hz timer keeps the status text current.
 */
#include "ui/dialogs/SecondCardPanel.h"

#include "ui/dialogs/AudioDeviceSelector.h"
#include "ui/look/Theme.h"

namespace vesk
{
namespace
{
void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::colourTable.dim);
}

void setUpText (juce::Label& label)
{
    label.setFont (juce::Font (12.0f));
    label.setJustificationType (juce::Justification::topLeft);
}
} // namespace

SecondCardPanel::SecondCardPanel (SecondCard& cardToUse)
    : card (cardToUse)
{
    setUpCaption (pairCaption, TRANS ("USCITE PER LE CUFFIE"));
    setUpCaption (inputCaption, TRANS ("INGRESSO DEL MICROFONO"));

    setUpText (helpText);
    helpText.setText (TRANS ("Scegli qui la seconda scheda e quali canali usare. Le cuffie dell'attore (mix, bip, talkback) "
                             "e il microfono del direttore possono stare su questa scheda invece che su quella principale: "
                             "si accendono poi da ZEV > Cuffie dell'attore e talkback."),
                      juce::dontSendNotification);
    helpText.setColour (juce::Label::textColourId, theme::colourTable.dim);
    setUpText (status);

    pairList.setComponentID ("card2.pairs");
    inputList.setComponentID ("card2.inputs");
    headphonesToggle.setComponentID ("card2.out");
    micToggle.setComponentID ("card2.in");

    card.loadSettings();
    card.open();

    // Built once the card is open, so that it shows the device that was opened.
    selector = std::make_unique<AudioDeviceSelector> (card.getDeviceManager(), 0, 8, 0, 8,
                                                                     false, false, true, false);

    for (auto* c : std::initializer_list<juce::Component*> { &helpText, &headphonesToggle, &micToggle, &pairCaption,
                                                             &pairList, &inputCaption, &inputList, &status,
                                                             selector.get() })
        addAndMakeVisible (c);

    // The toggles and lists take their state from the card before the callbacks are installed, so
    // opening the tab does not write the routing back.
    headphonesToggle.setToggleState (card.headphonesOnCard(), juce::dontSendNotification);
    micToggle.setToggleState (card.micOnCard(), juce::dontSendNotification);
    fillLists();

    headphonesToggle.onClick = [this] { applyChoices(); };
    micToggle.onClick = [this] { applyChoices(); };
    pairList.onChange = [this] { applyChoices(); };
    inputList.onChange = [this] { applyChoices(); };

    card.getDeviceManager().addChangeListener (this);
    startTimerHz (3);
    status.setText (card.statusText(), juce::dontSendNotification);
}

SecondCardPanel::~SecondCardPanel()
{
    // The device manager belongs to the card and outlives this panel, so the listener has to go
    // before the panel does. It also goes before close(), so that closing the device cannot lead
    // to a rebuild of lists that are being destroyed.
    card.getDeviceManager().removeChangeListener (this);
    stopTimer();

    if (! card.headphonesOnCard() && ! card.micOnCard())
        card.close();
}

// Rebuilds both lists from the active channels of the current device. It sends no notifications,
// so a rebuild is not mistaken for a user's choice and leaves the stored routing alone. Without a
// device both counts stay 0 and the lists end up empty and disabled.
void SecondCardPanel::fillLists()
{
    int outputs = 0, inputs = 0;
    if (auto* device = card.getDeviceManager().getCurrentAudioDevice())
    {
        outputs = device->getActiveOutputChannels().countNumberOfSetBits();
        inputs = device->getActiveInputChannels().countNumberOfSetBits();
    }

    pairList.clear (juce::dontSendNotification);
    // Counts complete pairs: five active outputs give 1 - 2 and 3 - 4, and the fifth is left out.
    // The numbers count active channels, not the sockets of the device.
    for (int k = 0; 2 * k + 1 < outputs; ++k)
        pairList.addItem (TRANS ("Uscite attive") + " " + juce::String (2 * k + 1) + " - " + juce::String (2 * k + 2), k + 1);

    inputList.clear (juce::dontSendNotification);
    for (int i = 1; i <= inputs; ++i)
        inputList.addItem (TRANS ("Ingresso attivo") + " " + juce::String (i), i);

    auto select = [] (juce::ComboBox& list, int index)
    {
        // An index past the end falls back to the last item: index 3 in a list of two gives ID 2.
        // An empty list gives -1 + 1 = 0, which is no selection.
        list.setSelectedId (juce::jmin (list.getNumItems() - 1, index) + 1, juce::dontSendNotification);
        list.setEnabled (list.getNumItems() > 0);
    };
    const auto routing = card.routing();
    select (pairList, routing.pair);
    select (inputList, routing.micChannel);
}

// Replaces the whole routing from the controls, so every field must be readable at any time. An
// empty list has ID 0, which jmax turns into index 0 instead of -1.
void SecondCardPanel::applyChoices()
{
    card.setRouting ({ headphonesToggle.getToggleState(), micToggle.getToggleState(),
                       juce::jmax (0, pairList.getSelectedId() - 1), juce::jmax (0, inputList.getSelectedId() - 1) });
    card.saveSettings();
}

void SecondCardPanel::timerCallback()
{
    status.setText (card.statusText(), juce::dontSendNotification);
}

void SecondCardPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    fillLists();
}

void SecondCardPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void SecondCardPanel::resized()
{
    auto area = getLocalBounds().reduced (16);
    // The left column takes at most 290 pixels. In a panel 760 wide, 728 remain inside the margins
    // and the selector gets 728 - 290 - 14 = 424.
    auto left = area.removeFromLeft (juce::jmin (290, area.getWidth()));
    area.removeFromLeft (14);
    // The selector must exist by now, so the constructor must not set a size before creating it.
    selector->setBounds (area);

    helpText.setBounds (left.removeFromTop (92));
    left.removeFromTop (8);
    headphonesToggle.setBounds (left.removeFromTop (24));
    micToggle.setBounds (left.removeFromTop (24));
    left.removeFromTop (6);
    pairCaption.setBounds (left.removeFromTop (16));
    pairList.setBounds (left.removeFromTop (26));
    left.removeFromTop (6);
    inputCaption.setBounds (left.removeFromTop (16));
    inputList.setBounds (left.removeFromTop (26));
    left.removeFromTop (8);
    status.setBounds (left.removeFromTop (110));
}

} // namespace vesk
