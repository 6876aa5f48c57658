/*
 * Builds the form that settles how an already parsed cue list enters the project, and hands the
 * answers over as one Values object. The constructor fills the controls from the parse result and
 * the project, so the proposed answers fit the file at hand. The free functions write the
 * explanatory text and read numbers, while choiceChanged() greys out the cue options when only
 * markers are wanted. Both buttons end in close(), which reads the controls, checks the session
 * start on acceptance, closes the window and posts the callback.
 */
#include "ui/adr/AdrImportDialog.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Dialog.h"
#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vesk
{

namespace
{
constexpr int margin = 18;
constexpr int infoHeight = 150;
constexpr int rowHeight = 28;
constexpr int rowGap = 8;
constexpr int captionWidth = 230;
constexpr int toggleHeight = 24;
constexpr int buttonRowHeight = 34;

// An index outside the table is pulled to its nearest end, so -1 gives the first format and one
// past the last gives the last.
const TimecodeFormat& formatAt (int index)
{
    return timecodeFormats[(size_t) juce::jlimit (0, (int) timecodeFormats.size() - 1, index)];
}

// Names that differ just by case or outer spaces count once and empty ones don't count: "Anna", "
// ANNA " and "" together give 1.
int distinctCharacters (const adr::ImportResult& result)
{
    std::set<juce::String> names;
    for (auto& row : result.rows)
        if (auto key = row.character.trim().toLowerCase(); key.isNotEmpty())
            names.insert (key);
    return (int) names.size();
}

juce::String infoText (const Project& project, const adr::ImportResult& result)
{
    auto text = TRANS ("Formato riconosciuto: ") + TRANS (result.format) + "\n" + TRANS ("Cue trovati: ")
                + juce::String ((int) result.rows.size());
    if (result.startTimecode.isNotEmpty())
        text << "\n" << TRANS ("Inizio sessione dichiarato dal file: ") << result.startTimecode;
    // Subtitles carry clock times from the film's start, not time codes.
    const bool clockTimesOnly = std::none_of (result.rows.begin(), result.rows.end(),
                                              [] (const adr::ImportRow& row) { return row.tcIn.isNotEmpty(); });
    // none_of is also true for an empty list, so the emptiness test is what keeps a file without
    // cues on the absolute time-code text.
    text << "\n\n"
         << (clockTimesOnly && ! result.rows.empty()
                 ? TRANS ("I tempi del file contano dall'inizio della timeline: ogni cue va al suo tempo, qualunque sia l'inizio sessione.")
                 : TRANS ("I timecode del file sono assoluti: la posizione sulla timeline si ottiene sottraendo l'inizio sessione."));

    const int suggested = result.suggestedFormat (project.settings().tcFormat);
    // The warning needs both conditions: the file declares no format of its own, and the one
    // suggested from its frame numbers differs from the project's.
    if (result.declaredFormat < 0 && suggested != juce::jlimit (0, 7, project.settings().tcFormat))
        text << "\n\n"
             << TRANS ("Nel file i fotogrammi arrivano fino a ") << result.maxFrame << TRANS (": non sono compatibili con ")
             << project.timecodeFormat().label << TRANS (". Ho scelto ") << formatAt (suggested).label
             << TRANS ("; cambia il formato qui sotto se non e' quello giusto.");
    return text;
}

void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::colourTable.dim);
}

// The allowed characters limit what can be typed, not whether it makes sense; close() still has to
// parse or clamp the text.
void setUpEntry (juce::TextEditor& editor, int maxLength, const juce::String& allowed, const juce::String& text)
{
    editor.setJustification (juce::Justification::centred);
    editor.setInputRestrictions (maxLength, allowed);
    editor.setText (text, false);
}

// Accepts the decimal comma as well as the point: "2,5" reads as 2.5. Empty text reads as 0, which
// close() then raises to its lower limit.
double readDecimal (const juce::String& text)
{
    return text.replaceCharacter (',', '.').getDoubleValue();
}
} // namespace

//==============================================================================
AdrImportDialog::AdrImportDialog (const Project& p, adr::ImportResult parsed, std::function<void (const Values&)> callback)
    : project (p), result (std::move (parsed)), onImport (std::move (callback))
{
    // From here on the member is read, because the constructor's parameter has been moved from.
    infoLabel.setText (infoText (project, result), juce::dontSendNotification);
    infoLabel.setFont (juce::Font (12.5f, juce::Font::plain));
    infoLabel.setJustificationType (juce::Justification::topLeft);
    infoLabel.setColour (juce::Label::textColourId, theme::colourTable.text);
    addAndMakeVisible (infoLabel);

    setUpCaption (whatCaption, TRANS ("COSA IMPORTARE"));
    setUpCaption (formatCaption, TRANS ("FORMATO TIMECODE"));
    setUpCaption (startCaption, TRANS ("INIZIO SESSIONE (TC)"));
    setUpCaption (durationCaption, TRANS ("DURATA SE MANCA L'USCITA (S)"));

    whatBox.addItem (TRANS ("Solo cue ZEV"), cuesOnly);
    whatBox.addItem (TRANS ("Cue ZEV e marker"), cuesAndMarkers);
    whatBox.addItem (TRANS ("Solo marker"), markersOnly);
    whatBox.setSelectedId (cuesOnly, juce::dontSendNotification);
    whatBox.onChange = [this] { choiceChanged(); };

    // Item ids are the format index plus one, since a ComboBox keeps id 0 for "nothing selected".
    // close() subtracts the one again.
    for (int i = 0; i < (int) timecodeFormats.size(); ++i)
        formatBox.addItem (timecodeFormats[(size_t) i].label, i + 1);
    formatBox.setSelectedId (result.suggestedFormat (project.settings().tcFormat) + 1, juce::dontSendNotification);

    // Eleven characters hold eight digits and three separators, as in 01:00:00:00. Without a start
    // in the file, the project's own time code for position 0 is proposed.
    setUpEntry (startEditor, 11, "0123456789:;.",
                result.startTimecode.isNotEmpty() ? result.startTimecode : project.formatTimecode (0.0));
    setUpEntry (durationEditor, 5, "0123456789.,", "4.0");

    replaceToggle.setButtonText (TRANS ("Sostituisci i cue esistenti"));
    // Replacing is proposed only while the session has no cues, so existing ones go only if the
    // user ticks the box.
    replaceToggle.setToggleState (project.session().adrCues.empty(), juce::dontSendNotification);
    characterTracksToggle.setButtonText (TRANS ("Crea una traccia Dialoghi per ogni personaggio"));
    characterTracksToggle.setToggleState (distinctCharacters (result) > 1, juce::dontSendNotification);

    importButton.setButtonText (TRANS ("Importa"));
    theme::Dialog::markDefault (importButton);
    importButton.onClick = [this] { close (true); };
    cancelButton.setButtonText (TRANS ("Annulla"));
    cancelButton.onClick = [this] { close (false); };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &whatCaption, &formatCaption, &startCaption,
                                                                        &durationCaption, &whatBox, &formatBox,
                                                                        &startEditor, &durationEditor, &replaceToggle,
                                                                        &characterTracksToggle, &importButton, &cancelButton })
        addAndMakeVisible (c);
}

void AdrImportDialog::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // The buttons are cut off first, so they keep their height in a short window. The full layout
    // takes 412 pixels: 36 of margins, 34 of buttons, 150 of text, four rows of 36 and two toggles
    // of 24. With less, the toggles are squeezed first.
    auto buttons = area.removeFromBottom (buttonRowHeight);
    cancelButton.setBounds (buttons.removeFromRight (std::min (100, buttons.getWidth())));
    buttons.removeFromRight (rowGap);
    importButton.setBounds (buttons.removeFromRight (std::min (110, std::max (0, buttons.getWidth()))));

    infoLabel.setBounds (area.removeFromTop (infoHeight));

    const std::pair<juce::Label*, juce::Component*> rows[] = {
        { &whatCaption, &whatBox }, { &formatCaption, &formatBox }, { &startCaption, &startEditor }, { &durationCaption, &durationEditor }
    };
    for (auto [caption, control] : rows)
    {
        auto row = area.removeFromTop (rowHeight);
        caption->setBounds (row.removeFromLeft (captionWidth));
        control->setBounds (row);
        area.removeFromTop (rowGap);
    }

    replaceToggle.setBounds (area.removeFromTop (toggleHeight));
    characterTracksToggle.setBounds (area.removeFromTop (toggleHeight));
}

// Disabling leaves the ticks as they are, so going back to a choice with cues brings the earlier
// answers back.
void AdrImportDialog::choiceChanged()
{
    const bool cues = whatBox.getSelectedId() != markersOnly;
    replaceToggle.setEnabled (cues);
    characterTracksToggle.setEnabled (cues);
}

void AdrImportDialog::close (bool accept)
{
    Values values;
    // With nothing selected the id is 0 and the index -1, which the limits turn into the first
    // format.
    values.tcFormat = juce::jlimit (0, (int) timecodeFormats.size() - 1, formatBox.getSelectedId() - 1);
    values.defaultSeconds = juce::jlimit (0.5, 60.0, readDecimal (durationEditor.getText()));
    values.replace = replaceToggle.getToggleState();
    const int choice = whatBox.getSelectedId();
    values.importCues = choice != markersOnly;
    values.importMarkers = choice != cuesOnly;
    // The toggle can still be ticked while disabled, so the choice of cues has to be tested too.
    values.makeCharacterTracks = values.importCues && characterTracksToggle.getToggleState();

    if (accept)
    {
        const auto& format = formatAt (values.tcFormat);
        juce::int64 frames = 0;
        // The same digits mean different times in different formats, so the text is parsed with
        // the format chosen in this dialog, not the project's. Returning here comes before the
        // window is touched, which leaves the entries in place for correction.
        if (! parseTimecode (startEditor.getText(), format, frames))
        {
            dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Timecode non valido"),
                           TRANS ("Scrivi l'inizio sessione come ore:minuti:secondi:fotogrammi, per esempio 01:00:00:00."), this);
            return;
        }
        // Frames become seconds: 01:00:00:00 at 25 frames per second is 90000 frames, hence
        // 3600.0.
        values.sessionStart = (double) frames / format.fps;
    }

    // Copied out of the member, so that the posted message holds its own callback and values and
    // doesn't need the dialog, which may be gone when it runs.
    auto callback = onImport;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (accept ? 1 : 0);

    // Posted, so the session changes only once the window has gone.
    if (accept && callback != nullptr)
        juce::MessageManager::callAsync ([callback, values] { callback (values); });
}

} // namespace vesk
