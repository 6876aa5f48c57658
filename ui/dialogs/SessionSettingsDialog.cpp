/*
 * Edits a copy of the session settings and reports it when the user accepts. The constructor reads
 * the project into the controls and close reads the controls back into a Values object, so the two
 * must agree on the shift between ComboBox IDs and setting values and on the bit of each overlay
 * toggle. The project is held by reference and read again in close, so it must outlive the dialog.
 * The result travels by value in a posted message that no longer needs the dialog.
 */
#include "ui/dialogs/SessionSettingsDialog.h"

#include "dsp/Timecode.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
// Indexes into captions. The order must match captionTexts in the constructor, since resized picks
// the labels by these names, and a new entry also needs a larger captions array.
enum Caption
{
    formatCaption,
    startCaption,
    preRollCaption,
    postRollCaption,
    beepsCaption,
    dialogueCaption,
    patternCaption,
    overlayCaption
};

/** A pre- or post-roll field: ',' reads as '.', no number reads 0, at most 30 s. */
double seconds (const juce::TextEditor& field)
{
    // "2,5" gives 2.5 and "99.9" gives 30.0.
    return juce::jlimit (0.0, 30.0, field.getText().replace (",", ".").getDoubleValue());
}
} // namespace

SessionSettingsDialog::SessionSettingsDialog (const Project& projectToUse, std::function<void (const Values&)> done)
    : onDone (std::move (done)), project (projectToUse)
{
    const juce::String captionTexts[] = { TRANS ("FORMATO TIMECODE"), TRANS ("INIZIO SESSIONE (TC)"),
                                          TRANS ("PRE-ROLL (SECONDI)"), TRANS ("POST-ROLL (SECONDI)"),
                                          TRANS ("BIP PRIMA DELL'INGRESSO"), TRANS ("DIALOGO SUL VIDEO (PX)"),
                                          TRANS ("NOME DEI TAKE"), TRANS ("SOVRIMPRESSIONE ZEV SUL VIDEO") };
    for (size_t i = 0; i < captions.size(); ++i)
    {
        captions[i].setText (captionTexts[i], juce::dontSendNotification);
        captions[i].setFont (juce::Font (12.0f, juce::Font::bold));
        captions[i].setColour (juce::Label::textColourId, theme::colourTable.dim);
        addAndMakeVisible (captions[i]);
    }

    for (int i = 0; i < (int) timecodeFormats.size(); ++i)
        formatBox.addItem (timecodeFormats[(size_t) i].label, i + 1);
    // The setting counts from 0 and ComboBox IDs from 1, so format 2 is ID 3; close takes the 1
    // off again.
    formatBox.setSelectedId (project.settings().tcFormat + 1, juce::dontSendNotification);

    beepsBox.addItem (TRANS ("Nessuno"), 1);
    for (int i = 1; i <= 4; ++i)
        beepsBox.addItem (juce::String (i), i + 1);
    // "Nessuno" is ID 1 for zero beeps and "4" is ID 5. The clamp makes sure that a stored count
    // outside 0..4 still selects an item.
    beepsBox.setSelectedId (juce::jlimit (0, 4, project.settings().adrBeeps) + 1, juce::dontSendNotification);

    // The time code of position zero is the session start itself, written in the project's present
    // format.
    startField.setText (project.formatTimecode (0.0), false);
    startField.setJustification (juce::Justification::centred);
    // Eleven characters are exactly two digits four times with three separators, as in
    // 01:00:00:00.
    startField.setInputRestrictions (11, "0123456789:;.");

    // The field shows tenths and close reads the text back, so an untouched value returns rounded
    // to one decimal.
    preRollField.setText (juce::String (project.settings().adrPreRoll, 1), false);
    postRollField.setText (juce::String (project.settings().adrPostRoll, 1), false);
    for (auto* field : { &preRollField, &postRollField })
    {
        field->setJustification (juce::Justification::centred);
        field->setInputRestrictions (5, "0123456789.,");
    }

    dialogueSlider.setRange (14.0, 96.0, 1.0);
    dialogueSlider.setValue (project.settings().adrDialogueSize, juce::dontSendNotification);
    dialogueSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 22);
    dialogueSlider.setTooltip (TRANS ("Dimensione dei caratteri del dialogo sotto il video"));

    patternField.setText (project.settings().adrNaming, false);
    patternField.setTooltip (TRANS ("Segnaposto: {personaggio} {scena} {bobina} {cue} {take} {data} {progetto}"));

    rulerToggle.setButtonText (TRANS ("Il righello mostra il timecode"));
    rulerToggle.setToggleState (project.settings().rulerTimecode, juce::dontSendNotification);
    streamerToggle.setButtonText (TRANS ("Streamer visivo sul video (ZEV)"));
    streamerToggle.setToggleState (project.settings().adrStreamer, juce::dontSendNotification);
    const juce::String overlayNames[] = { TRANS ("Numero"), TRANS ("Personaggio"), TRANS ("Scena"), TRANS ("Timecode"),
                                          TRANS ("Battuta") };
    for (size_t i = 0; i < overlayToggles.size(); ++i)
    {
        overlayToggles[i].setButtonText (overlayNames[i]);
        // Toggle i stands for bit i. A stored 5 is 1 + 4 and switches on the first and third
        // toggles, number and scene; 31 switches on all five. The order of overlayNames therefore
        // fixes the meaning of the bits.
        overlayToggles[i].setToggleState ((project.settings().adrOverlay & (1 << i)) != 0, juce::dontSendNotification);
    }

    helpText.setFont (juce::Font (11.5f));
    helpText.setColour (juce::Label::textColourId, theme::colourTable.dim);
    helpText.setJustificationType (juce::Justification::topLeft);
    helpText.setText (TRANS ("L'inizio sessione e' il timecode della posizione zero della timeline: nelle sessioni Pro Tools di "
                             "solito 01:00:00:00. I cue importati da Pro Tools (timecode assoluto) vengono posizionati "
                             "sottraendo questo valore.")
                          + "\n\n"
                          + TRANS ("Nome dei take: schema con {personaggio} {scena} {bobina} {cue} {take} {data} {progetto}."),
                      juce::dontSendNotification);

    okButton.setButtonText (TRANS ("OK"));
    cancelButton.setButtonText (TRANS ("Annulla"));
    okButton.onClick = [this] { close (true); };
    cancelButton.onClick = [this] { close (false); };

    // Escape reaches the dialog window (which closes) from every field.
    for (auto* field : { &startField, &preRollField, &postRollField, &patternField })
        field->setEscapeAndReturnKeysConsumed (false);

    for (auto* c : std::initializer_list<juce::Component*> { &formatBox, &startField, &rulerToggle, &preRollField,
                                                             &postRollField, &beepsBox, &dialogueSlider, &patternField,
                                                             &streamerToggle, &helpText, &okButton, &cancelButton })
        addAndMakeVisible (c);
    for (auto& toggle : overlayToggles)
        addAndMakeVisible (toggle);
}

// Reads all the controls first, whichever button was pressed; on cancel the values are dropped.
// The return for an invalid time code comes before exitModalState, so the window stays open with
// the user's entries intact.
void SessionSettingsDialog::close (bool accept)
{
    Values values;
    values.timecodeFormat = formatBox.getSelectedId() - 1;
    values.rulerShowsTimecode = rulerToggle.getToggleState();
    values.adrStreamer = streamerToggle.getToggleState();
    values.preRoll = seconds (preRollField);
    values.postRoll = seconds (postRollField);
    values.beepCount = beepsBox.getSelectedId() - 1;
    values.overlayFields = 0;
    // The reverse of the constructor's test: the first and last toggles alone give 1 + 16 = 17.
    for (size_t i = 0; i < overlayToggles.size(); ++i)
        if (overlayToggles[i].getToggleState())
            values.overlayFields |= 1 << i;
    values.dialogueFontPx = (int) dialogueSlider.getValue();
    // Trimmed before the test, so a pattern of spaces counts as empty and gets the default one.
    values.takeNamePattern = patternField.getText().trim();
    if (values.takeNamePattern.isEmpty())
        values.takeNamePattern = SessionSettings::defaultNaming;
    values.sessionStart = project.settings().tcStart;

    if (accept)
    {
        // The start is read in the format selected in the dialog, not the project's present one,
        // because both are handed over together. The clamp keeps the index inside 0..7.
        const auto& format = timecodeFormats[(size_t) juce::jlimit (0, 7, values.timecodeFormat)];
        juce::int64 frames = 0;
        if (! parseTimecode (startField.getText(), format, frames))
        {
            dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Timecode non valido"),
                           TRANS ("Scrivi l'inizio sessione come ore:minuti:secondi:fotogrammi, per esempio 01:00:00:00."), this);
            return;
        }
        // Frames become seconds at the rate of that format: 90000 frames at 25 fps are 3600.0 s.
        values.sessionStart = (double) frames / format.fps;
    }

    // Without an enclosing DialogWindow there is nothing to end, but an accepted result is still
    // posted below.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (accept ? 1 : 0);

    // The message holds its own copies of the callback and the values, because the dialog may be
    // deleted before it is delivered.
    if (accept && onDone != nullptr)
        juce::MessageManager::callAsync ([done = onDone, values] { done (values); });
}

void SessionSettingsDialog::resized()
{
    auto area = getLocalBounds().reduced (18);

    // Each call takes a row and its gap from the shared area, so the calls must stay in the order
    // on screen.
    const auto row = [&area] (juce::Component& caption, juce::Component& control) {
        auto r = area.removeFromTop (juce::jmin (28, area.getHeight()));
        caption.setBounds (r.removeFromLeft (juce::jmin (200, r.getWidth())));
        control.setBounds (r);
        area.removeFromTop (8);
    };

    row (captions[formatCaption], formatBox);
    row (captions[startCaption], startField);
    rulerToggle.setBounds (area.removeFromTop (24));
    area.removeFromTop (10);
    row (captions[preRollCaption], preRollField);
    row (captions[postRollCaption], postRollField);
    row (captions[beepsCaption], beepsBox);
    row (captions[dialogueCaption], dialogueSlider);
    row (captions[patternCaption], patternField);

    streamerToggle.setBounds (area.removeFromTop (24));
    area.removeFromTop (4);
    captions[overlayCaption].setBounds (area.removeFromTop (18));
    auto toggles = area.removeFromTop (24);
    // Integer division leaves a few pixels free on the right: a width of 724 gives five toggles of
    // 144 and 4 spare pixels.
    const int toggleWidth = toggles.getWidth() / (int) overlayToggles.size();
    for (auto& toggle : overlayToggles)
        toggle.setBounds (toggles.removeFromLeft (toggleWidth));

    area.removeFromTop (6);
    // The buttons are cut from the bottom before the help text takes what remains, so a long text
    // cannot push them out. Cancel is removed from the right first and so stands rightmost.
    auto buttons = area.removeFromBottom (34);
    cancelButton.setBounds (buttons.removeFromRight (100));
    buttons.removeFromRight (8);
    okButton.setBounds (buttons.removeFromRight (100));
    helpText.setBounds (area);
}

} // namespace vesk
