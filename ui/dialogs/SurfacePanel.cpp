/*
 * Lets the user pick the MIDI input of the control surface and reports its state. The constructor
 * turns the stored identifier into a list entry and then calls applyChoice, as does each later
 * change of the list: it turns the entry back into an identifier, opens the surface with it,
 * stores it and sets the status line. A timer then rewrites that line while the surface is open.
 * Both directions must agree on the encoding: empty for off, "*" for all inputs, otherwise a
 * device's identifier.
 */
#include "ui/dialogs/SurfacePanel.h"

#include "base/Settings.h"
#include "ui/look/Theme.h"

namespace vesk::surface
{

namespace
{
// Item ids of the list. They start at 1 because a ComboBox reserves 0 for no selection, which
// applyChoice relies on. Device i has the id firstInputId + i, so the third device (i = 2) has 5.
constexpr int offId = 1, allId = 2, firstInputId = 3;
}

Panel::Panel (Surface& surfaceToUse, juce::Array<juce::MidiDeviceInfo> inputs)
    : surface (surfaceToUse), devices (std::move (inputs)), stored (savedDevice())
{
    caption.setText (TRANS ("CONTROLLER MIDI (MACKIE CONTROL)"), juce::dontSendNotification);
    caption.setFont (juce::Font (12.0f, juce::Font::bold));
    caption.setColour (juce::Label::textColourId, theme::colourTable.dim);

    inputList.setComponentID ("surface.device");
    inputList.addItem (TRANS ("(disattivato)"), offId);
    inputList.addItem (TRANS ("Tutti gli ingressi MIDI"), allId);
    for (int i = 0; i < devices.size(); ++i)
        inputList.addItem (devices[i].name, firstInputId + i);

    // When the stored input is not among the devices, no branch selects anything and the id stays
    // 0.
    if (stored.isEmpty())
        inputList.setSelectedId (offId, juce::dontSendNotification);
    else if (stored == "*")
        inputList.setSelectedId (allId, juce::dontSendNotification);
    else
        for (int i = 0; i < devices.size(); ++i)
            if (devices[i].identifier == stored)
                inputList.setSelectedId (firstInputId + i, juce::dontSendNotification);

    status.setComponentID ("surface.status");
    status.setFont (juce::Font (14.0f, juce::Font::bold));

    helpText.setFont (juce::Font (12.0f));
    helpText.setJustificationType (juce::Justification::topLeft);
    helpText.setColour (juce::Label::textColourId, theme::colourTable.dim);
    // The guillemets are written as UTF-8 bytes, and juce::String expects plain char pointers to
    // be ASCII, hence the CharPointer_UTF8.
    helpText.setText (TRANS (juce::CharPointer_UTF8 ("Fader 1-8: volume delle 8 tracce visibili. Manopole: pan. Tasti Rec, Solo, Mute, Select per "
                             "traccia; Stop, Play, Record per il trasporto; \xc2\xab e \xc2\xbb per la battuta ZEV (o il "
                             "marker, se non ci sono battute) precedente/successiva; Banco -/+ per passare alle 8 tracce "
                             "successive. I fader non sono motorizzati: se la posizione non corrisponde al volume, il "
                             "volume salta al primo movimento. Se il mixer ha piu' porte MIDI e non risponde, scegli "
                             "\"Tutti gli ingressi MIDI\".")),
                      juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &caption, &inputList, &status, &helpText })
        addAndMakeVisible (c);

    inputList.onChange = [this] { applyChoice(); };
    // The selection above was made without notification, so this direct call is what opens the
    // stored input.
    applyChoice();
    startTimerHz (5);
}

Panel::~Panel()
{
    stopTimer();
}

void Panel::applyChoice()
{
    const int id = inputList.getSelectedId();
    juce::String identifier;
    if (id == allId)
        identifier = "*";
    else if (id >= firstInputId && id - firstInputId < devices.size())
        identifier = devices.getReference (id - firstInputId).identifier;
    else if (id != offId)
        identifier = stored;   // a stored input that is not connected now: tried, and kept

    // An identifier that fails to open is stored all the same, so the choice survives the error.
    const auto error = surface.open (identifier);
    settings::write (settings::surfaceDevice, identifier);

    const auto& colours = theme::colourTable;
    if (error.isNotEmpty())
    {
        status.setText (error, juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, colours.yellow);
    }
    else if (surface.isOpen())
    {
        status.setText (TRANS ("Attivo"), juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, colours.green);
    }
    else
    {
        status.setText (TRANS ("Disattivato"), juce::dontSendNotification);
        status.setColour (juce::Label::textColourId, colours.dim);
    }
}

void Panel::timerCallback()
{
    // While the surface is closed the text applyChoice wrote stays, so an error message is not
    // overwritten. Below, only the text changes; the colour remains the one set there.
    if (! surface.isOpen())
        return;

    const auto last = surface.lastCommandText();
    status.setText (TRANS ("Attivo - ultimo comando ricevuto: ") + (last.isNotEmpty() ? last : TRANS ("nessuno")),
                    juce::dontSendNotification);
}

void Panel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void Panel::resized()
{
    auto area = getLocalBounds().reduced (18);
    caption.setBounds (area.removeFromTop (22));
    inputList.setBounds (area.removeFromTop (28));
    area.removeFromTop (10);
    status.setBounds (area.removeFromTop (28));
    area.removeFromTop (8);
    helpText.setBounds (area);
}

} // namespace vesk::surface
