/*
 * Fills the cue detail fields from the current selection and writes the user's edits back to the
 * project. setUpDetails wires the editors and the status box to commitDetails, loadDetails copies
 * a cue into them and remembers its id in detailCueId, and commitDetails later edits the cue with
 * that id. The updating flag is up during loading, so events from the fields do not come back as
 * edits. Positions are samples in the model and timecode text in the editors, converted through
 * rate().
 */
#include "ui/adr/AdrPanel.h"

#include "model/Project.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
// Sets the text without notification unless the user is typing in the editor.
void showText (juce::TextEditor& editor, const juce::String& text)
{
    if (editor.getText() != text && ! editor.hasKeyboardFocus (true))
        editor.setText (text, juce::dontSendNotification);
}
} // namespace

void AdrPanel::setUpDetails()
{
    const auto timecodeFont = juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::bold);
    for (auto* e : { &characterEditor, &sceneEditor, &reelEditor, &inEditor, &outEditor, &dialogueEditor, &notesEditor })
    {
        e->setColour (juce::TextEditor::backgroundColourId, theme::colourTable.bg);
        e->onReturnKey = [this] { commitDetails(); };
        e->onFocusLost = [this] { commitDetails(); };
        addAndMakeVisible (e);
    }

    for (auto* e : { &inEditor, &outEditor })
    {
        // Eleven characters are just enough for a full timecode such as 01:00:00:00.
        e->setInputRestrictions (11, "0123456789:;.");
        e->setFont (timecodeFont);
    }

    for (auto* e : { &dialogueEditor, &notesEditor })
    {
        e->setMultiLine (true, true);
        // With this off, Return reaches onReturnKey and commits even in the two multi-line
        // editors.
        e->setReturnKeyStartsNewLine (false);
    }
    dialogueEditor.setFont (juce::Font (14.0f));

    // ComboBox uses id 0 for "nothing selected", so each id is the cue's status plus one: status 2
    // is id 3.
    statusBox.addItem (TRANS ("Da registrare"), 1);
    statusBox.addItem (TRANS ("Registrato"), 2);
    statusBox.addItem (TRANS ("Approvato"), 3);
    statusBox.addItem (TRANS ("Da rifare"), 4);
    statusBox.onChange = [this] { commitDetails(); };
    addAndMakeVisible (statusBox);
}

void AdrPanel::loadDetails()
{
    const auto* cue = project.cues().findCue (project.selection().currentCue);
    updating = true;
    detailCueId = cue != nullptr ? cue->id : 0;

    juce::TextEditor* editors[] = { &characterEditor, &sceneEditor, &reelEditor, &inEditor, &outEditor, &dialogueEditor, &notesEditor };
    for (auto* e : editors)
        e->setEnabled (cue != nullptr);
    statusBox.setEnabled (cue != nullptr);

    if (cue != nullptr)
    {
        showText (characterEditor, cue->character);
        showText (sceneEditor, cue->scene);
        showText (reelEditor, cue->reel);
        showText (inEditor, project.formatTimecode ((double) cue->in / rate()));
        showText (outEditor, project.formatTimecode ((double) cue->out / rate()));
        showText (dialogueEditor, cue->dialogue);
        showText (notesEditor, cue->notes);
        statusBox.setSelectedId (cue->status + 1, juce::dontSendNotification);
    }
    else
    {
        // With no cue the editors are emptied even if one has the focus, unlike showText, which
        // leaves a focused editor alone.
        for (auto* e : editors)
            e->setText ({}, juce::dontSendNotification);
    }

    updating = false;
    rebuildTakes();
}

// Works on detailCueId rather than the current selection, so a focus loss that arrives after the
// selection has moved still edits the cue that was loaded. Return followed by a focus loss calls
// this twice; the second call finds nothing changed.
void AdrPanel::commitDetails()
{
    if (updating || detailCueId == 0)
        return;
    const auto* cue = project.cues().findCue (detailCueId);
    if (cue == nullptr)
        return;

    const double sr = rate();
    // Text that does not parse, or a negative time, keeps the cue's present position. At 48000 Hz,
    // a text worth 2.5 seconds gives sample 120000.
    auto position = [&] (const juce::TextEditor& editor, juce::int64 present) {
        double seconds = 0.0;
        if (project.parseTimecode (editor.getText(), seconds) && seconds >= 0.0)
            return (juce::int64) std::llround (seconds * sr);
        return present;
    };

    const auto in = position (inEditor, cue->in);
    auto out = position (outEditor, cue->out);
    // A cue must end after it starts: an out at or before the in is moved to one second after it.
    // At 48000 Hz, in 96000 with out 90000 becomes out 144000.
    if (in >= out)
        out = in + (juce::int64) sr;

    const int selected = statusBox.getSelectedId();
    const auto character = characterEditor.getText(), scene = sceneEditor.getText(), reel = reelEditor.getText(),
               dialogue = dialogueEditor.getText(), notes = notesEditor.getText();

    const bool changed = character != cue->character || scene != cue->scene || reel != cue->reel
                         || dialogue != cue->dialogue || notes != cue->notes || in != cue->in || out != cue->out
                         || selected != cue->status + 1;
    if (! changed)
        return;

    project.cues().editCue (detailCueId, [&] (AdrCue& c) {
        c.character = character;
        c.scene = scene;
        c.reel = reel;
        c.dialogue = dialogue;
        c.notes = notes;
        c.in = in;
        c.out = out;
        // An empty selection has id 0 and would give -1; the limit turns that into status 0.
        c.status = juce::jlimit (0, 3, selected - 1);
    });
}

} // namespace vesk
