/*
 * Connects the controls of the time-code chase to the Sync object and the stored settings. A
 * change of the input, the offset or the switch goes through applyChoices, while a 10 Hz timer
 * polls the Sync status and puts it into words. The two paths meet in openError, which
 * applyChoices sets and timerCallback shows while the chase is off. The constructor fills the
 * controls before it installs their callbacks, so building the panel opens no input and stores
 * nothing.
 */
#include "ui/dialogs/MtcPanel.h"

#include "base/Settings.h"
#include "dsp/Timecode.h"
#include "ui/look/Theme.h"

namespace vesk::mtc
{

namespace
{
void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::colourTable.dim);
}
} // namespace

Panel::Panel (Sync& syncToUse, juce::Array<juce::MidiDeviceInfo> inputs)
    : sync (syncToUse), devices (std::move (inputs))
{
    setUpCaption (inputCaption, TRANS ("INGRESSO MIDI"));
    setUpCaption (offsetCaption, TRANS ("SPOSTAMENTO (MILLISECONDI)"));

    inputList.setComponentID ("mtc.device");
    inputList.setTextWhenNothingSelected (TRANS ("(nessun ingresso MIDI)"));
    const auto stored = settings::read (settings::mtcDevice);
    for (int i = 0; i < devices.size(); ++i)
    {
        // ComboBox reserves ID 0 for "nothing selected", so device i gets ID i + 1 and
        // applyChoices subtracts 1 again. A stored device that is not in the list leaves the
        // placeholder text showing.
        inputList.addItem (devices[i].name, i + 1);
        if (devices[i].identifier == stored)
            inputList.setSelectedId (i + 1, juce::dontSendNotification);
    }

    offsetField.setComponentID ("mtc.offsetMs");
    // The filter limits the characters, not their order; the number is parsed in applyChoices,
    // which also accepts a decimal comma.
    offsetField.setInputRestrictions (8, "-0123456789.,");
    offsetField.setJustification (juce::Justification::centred);
    offsetField.setText (settings::read (settings::mtcOffsetMs), false);

    chaseToggle.setComponentID ("mtc.chase");
    chaseToggle.setToggleState (sync.isEnabled(), juce::dontSendNotification);

    status.setComponentID ("mtc.status");
    status.setFont (juce::Font (14.0f, juce::Font::bold));
    status.setJustificationType (juce::Justification::centredLeft);

    helpText.setFont (juce::Font (12.0f));
    helpText.setJustificationType (juce::Justification::topLeft);
    helpText.setColour (juce::Label::textColourId, theme::colourTable.dim);
    helpText.setText (TRANS ("Quando arriva il timecode MTC il trasporto si posiziona e parte; se si ferma, si ferma; "
                             "se la deriva supera 2 fotogrammi si riallinea. La posizione zero della sessione "
                             "corrisponde all'inizio sessione (File > Impostazioni sessione). Riceve MTC, non lo "
                             "genera, e non legge l'LTC."),
                      juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &inputCaption, &inputList, &offsetCaption, &offsetField,
                                                             &chaseToggle, &status, &helpText })
        addAndMakeVisible (c);

    inputList.onChange = [this] { applyChoices(); };
    offsetField.onTextChange = [this] { applyChoices(); };
    chaseToggle.onClick = [this] { applyChoices(); };

    // Fills the status label at once instead of leaving it blank until the first tick.
    timerCallback();
    startTimerHz (10);
}

Panel::~Panel()
{
    stopTimer();
}

// Applies all the controls together, whichever one changed. The input comes first, then the
// offset, and the switch last, because it may go on only if the input opened. With nothing
// selected i is -1, so no input is opened or stored.
void Panel::applyChoices()
{
    const int i = inputList.getSelectedId() - 1;
    openError = {};
    if (i >= 0 && i < devices.size())
    {
        const auto& identifier = devices.getReference (i).identifier;
        openError = sync.open (identifier);
        settings::write (settings::mtcDevice, identifier);
    }

    const auto typed = offsetField.getText();
    // "-12,5" becomes -12.5 ms and is passed on as -0.0125 s; an empty field counts as 0. The
    // setting keeps the text as typed, comma included.
    sync.setOffsetSeconds (typed.replaceCharacter (',', '.').getDoubleValue() / 1000.0);
    settings::write (settings::mtcOffsetMs, typed);

    // Without an input there is no code to chase: the switch goes back off and says why.
    if (openError.isEmpty() && chaseToggle.getToggleState() && i < 0)
        openError = TRANS ("Scegli prima l'ingresso MIDI da cui arriva il timecode.");

    if (openError.isNotEmpty())
    {
        // Without a notification the switch goes back without a click callback, which would run
        // applyChoices again from inside itself.
        chaseToggle.setToggleState (false, juce::dontSendNotification);
        sync.setEnabled (false);
    }
    else
    {
        sync.setEnabled (chaseToggle.getToggleState());
    }
    // Shows the result of the change now rather than up to 100 ms later.
    timerCallback();
}

void Panel::showStatus (const juce::String& text, juce::Colour colour)
{
    status.setText (text, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, colour);
}

// Tests the states in order: chase off, on but no code received yet, code running, code stopped.
// The error text belongs to the first state, which is why applyChoices disables the chase whenever
// it sets one.
void Panel::timerCallback()
{
    const auto code = sync.status();
    const auto& colours = theme::colourTable;

    if (! sync.isEnabled())
    {
        // A failed open or a refused switch stays in view until the controls change again.
        if (openError.isNotEmpty())
            showStatus (openError, colours.yellow);
        else if (code.hasTime)
            showStatus (TRANS ("Non agganciato (ultimo timecode ricevuto ") + code.text + ")", colours.dim);
        else
            showStatus (TRANS ("Non agganciato"), colours.dim);
    }
    else if (! code.hasTime)
    {
        showStatus (TRANS ("In attesa del timecode..."), colours.dim);
    }
    else if (code.running)
    {
        // The clamp keeps an index outside 0..7 from reading past the table: -1 takes entry 0 and
        // 9 takes entry 7.
        const auto& format = timecodeFormats[(size_t) juce::jlimit (0, 7, code.formatIndex)];
        showStatus (TRANS ("AGGANCIATO") + "  " + code.text + "  (" + format.label + ")", colours.green);
    }
    else
    {
        showStatus (TRANS ("Timecode fermo a ") + code.text, colours.yellow);
    }
}

void Panel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void Panel::resized()
{
    auto area = getLocalBounds().reduced (18);

    // Captures the area by reference, so each call uses up 36 pixels from the top, 28 for the row
    // and 8 for the gap, and the calls must follow the order on screen.
    auto row = [&area] (juce::Label& caption, juce::Component& control)
    {
        auto line = area.removeFromTop (28);
        caption.setBounds (line.removeFromLeft (210));
        control.setBounds (line);
        area.removeFromTop (8);
    };
    row (inputCaption, inputList);
    row (offsetCaption, offsetField);

    chaseToggle.setBounds (area.removeFromTop (26));
    area.removeFromTop (10);
    status.setBounds (area.removeFromTop (28));
    area.removeFromTop (8);
    helpText.setBounds (area);
}

} // namespace vesk::mtc
