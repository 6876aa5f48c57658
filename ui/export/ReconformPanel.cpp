/*
 * Collects an old and a new EDL and drives the run callback twice over: first as a preview that
 * only reports, then to apply the changes. Apply becomes available only after a preview of the
 * files now chosen, and only once per choice. The callback may answer later, so running blocks a
 * second request meanwhile, a counter of choices tells whether an answer is still current, and the
 * answers reach the panel through a SafePointer in case it has been closed.
 */
#include "ui/export/ReconformPanel.h"

#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
void setUpFileLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, theme::colourTable.dim);
    // Without the label's default border the caption lines up with the left edge of the field
    // under it.
    label.setBorderSize ({});
}

void setUpFileField (juce::TextEditor& field)
{
    // The path changes only through choose, which sets the File and the shown text together.
    field.setReadOnly (true);
    field.setCaretVisible (false);
    field.setTextToShowWhenEmpty (TRANS ("(nessun file)"), theme::colourTable.dim);
}

/** The next height of a column: what is asked, or what is left. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

// As takeTop, from the right: asking 100 of a row 60 wide gives 60. Calls that drop the result
// just leave a gap.
juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int width)
{
    return row.removeFromRight (juce::jmin (width, row.getWidth()));
}
} // namespace

ReconformPanel::ReconformPanel (Run runCallback, bool sessionHasFile) : run (std::move (runCallback))
{
    setUpFileLabel (oldLabel, TRANS ("EDL DEL VECCHIO MONTAGGIO"));
    setUpFileLabel (newLabel, TRANS ("EDL DEL NUOVO MONTAGGIO"));
    setUpFileField (oldField);
    setUpFileField (newField);

    chooseOld.setButtonText (TRANS ("Scegli..."));
    chooseOld.onClick = [this] { choose (oldEdl, oldField); };
    chooseNew.setButtonText (TRANS ("Scegli..."));
    chooseNew.onClick = [this] { choose (newEdl, newField); };

    addMarkers.setButtonText (TRANS ("Aggiungi un marker sul materiale nuovo (senza audio)"));
    addMarkers.setToggleState (true, juce::dontSendNotification);
    saveFirst.setButtonText (TRANS ("Salva prima una versione della sessione (consigliato)"));
    // Without a session file the switch is off and disabled, so applyPlan passes false for it.
    saveFirst.setToggleState (sessionHasFile, juce::dontSendNotification);
    saveFirst.setEnabled (sessionHasFile);

    reportField.setMultiLine (true, true);
    reportField.setReadOnly (true);
    reportField.setCaretVisible (false);
    reportField.setScrollbarsShown (true);
    reportField.setFont (juce::Font (12.5f, juce::Font::plain));
    reportField.setText (TRANS ("Scegli l'EDL del montaggio su cui hai lavorato fin qui e quello del nuovo montaggio (stessi nomi di bobina), poi premi Anteprima.\n\n"
                                "Audio, cue e marker vengono spostati dove si trova ora lo stesso materiale video. Il materiale tolto viene tagliato, "
                                "i cue che cadono li' diventano \"Da rifare\", il materiale nuovo resta senza audio. "
                                "Il timecode degli EDL si legge nel formato della sessione."),
                         false);

    previewButton.setButtonText (TRANS ("Anteprima"));
    previewButton.onClick = [this] { preview(); };
    applyButton.setButtonText (TRANS ("Applica"));
    applyButton.onClick = [this] { applyPlan(); };
    // Only the answer to a preview enables it.
    applyButton.setEnabled (false);
    closeButton.setButtonText (TRANS ("Chiudi"));
    closeButton.onClick = [this] { close(); };

    for (auto* c : std::initializer_list<juce::Component*> { &oldLabel, &oldField, &chooseOld, &newLabel, &newField, &chooseNew,
                                                             &addMarkers, &saveFirst, &reportField, &previewButton, &applyButton,
                                                             &closeButton })
        addAndMakeVisible (c);
}

ReconformPanel::~ReconformPanel() = default;

// slot and field are members of this panel, captured by reference; the callback may touch them
// only after safe has shown that the panel still exists.
void ReconformPanel::choose (juce::File& slot, juce::TextEditor& field)
{
    dialogs::FileRequest request;
    request.title = TRANS ("Scegli l'EDL (CMX3600)");
    request.patterns = "*.edl;*.txt";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    dialogs::chooseFiles (chooser, request,
                          [safe = juce::Component::SafePointer<ReconformPanel> (this), &slot, &field] (const juce::Array<juce::File>& files) {
                              // Closing the file chooser without a choice keeps the earlier file
                              // and the state of the buttons.
                              if (safe == nullptr || files.isEmpty() || files[0] == juce::File())
                                  return;
                              slot = files[0];
                              field.setText (slot.getFullPathName(), false);
                              // A new file makes the last preview out of date: the choice may be
                              // applied again, but the button waits for a new preview. The raised
                              // counter does the same for a preview still under way.
                              safe->appliedSinceChoice = false;
                              ++safe->choices;
                              safe->applyButton.setEnabled (false);
                          });
}

void ReconformPanel::preview()
{
    if (running || run == nullptr)
    {
        if (run == nullptr)
            reportField.setText ({}, false);
        return;
    }

    // The state is set before the call, so that an answer given from within run is not overwritten
    // afterwards.
    running = true;
    previewButton.setEnabled (false);
    applyButton.setEnabled (false);
    const auto choice = choices;
    // The last two arguments, save first and apply, are false: a preview asks for neither.
    run (oldEdl, newEdl, addMarkers.getToggleState(), false, false,
         [safe = juce::Component::SafePointer<ReconformPanel> (this), choice] (const juce::String& text) {
             if (safe == nullptr)
                 return;
             safe->running = false;
             safe->previewButton.setEnabled (true);
             safe->reportField.setText (text, false);
             // Suppose the preview started with choices at 2 and another file was picked
             // meanwhile, making it 3. The text is still shown, but 2 differs from 3 and Apply
             // stays off. Both files must also exist at this moment.
             safe->applyButton.setEnabled (choice == safe->choices && ! safe->appliedSinceChoice && safe->oldEdl.existsAsFile()
                                           && safe->newEdl.existsAsFile());
         });
}

void ReconformPanel::applyPlan()
{
    if (! applyButton.isEnabled() || running)
        return;

    // Set before running and cleared only by choose, so a later preview of the same two files
    // cannot enable Apply and move the material a second time.
    appliedSinceChoice = true;
    applyButton.setEnabled (false);
    if (run == nullptr)
    {
        reportField.setText ({}, false);
        return;
    }

    running = true;
    previewButton.setEnabled (false);
    run (oldEdl, newEdl, addMarkers.getToggleState(), saveFirst.getToggleState(), true,
         [safe = juce::Component::SafePointer<ReconformPanel> (this)] (const juce::String& text) {
             if (safe == nullptr)
                 return;
             safe->running = false;
             // Only the preview comes back; Apply stays disabled until other files are chosen and
             // previewed.
             safe->previewButton.setEnabled (true);
             safe->reportField.setText (text, false);
         });
}

// May come while a run is in progress: its answer then finds the SafePointer null and does
// nothing.
void ReconformPanel::close()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

void ReconformPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::colourTable.panel);
}

void ReconformPanel::resized()
{
    auto area = getLocalBounds().reduced (16);

    // One caption with its row below: the button is taken from the right first and the field gets
    // the rest. A row 500 wide gives 100 to the button, 8 to the gap and 392 to the field.
    auto fileRows = [&area] (juce::Label& label, juce::TextEditor& field, juce::Button& button) {
        label.setBounds (takeTop (area, 18));
        auto row = takeTop (area, 28);
        button.setBounds (takeRight (row, 100));
        takeRight (row, 8);
        field.setBounds (row);
        takeTop (area, 8);
    };
    fileRows (oldLabel, oldField, chooseOld);
    fileRows (newLabel, newField, chooseNew);

    addMarkers.setBounds (takeTop (area, 24));
    saveFirst.setBounds (takeTop (area, 24));
    takeTop (area, 6);

    // The buttons' strip is reserved before the report takes all the height left.
    auto buttons = area.removeFromBottom (juce::jmin (34, area.getHeight()));
    area.removeFromBottom (juce::jmin (8, area.getHeight()));
    reportField.setBounds (area);

    // Placed from the right, so from left to right they read preview, apply, close.
    closeButton.setBounds (takeRight (buttons, 90));
    takeRight (buttons, 8);
    applyButton.setBounds (takeRight (buttons, 100));
    takeRight (buttons, 8);
    previewButton.setBounds (takeRight (buttons, 110));
}

} // namespace vesk
