/*
 * Gives the panel's buttons, star rating and record-track box their texts and click handlers, and
 * carries out cue deletion, merging and stepping. A click ends either in a callback of the main
 * window or in a call on the project's cue or selection operations. The audition and take commands
 * use the cue and take the panel holds as shown, while recording starts from the project's current
 * cue. Deletion and merging start from the table's selected rows, which cueAtRow turns into cues.
 * Zero stands for no cue or no take throughout.
 */
#include "ui/adr/AdrPanel.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
// Calls an action when the main window gave one.
template <typename Fn, typename... Args>
void call (const Fn& action, Args... args)
{
    // Calling an empty std::function throws std::bad_function_call, so this check is what lets a
    // control without a callback do nothing.
    if (action != nullptr)
        action (args...);
}
} // namespace

void AdrPanel::setUpButtons()
{
    struct Setup
    {
        // A reference, so that the loop below changes the panel's own button and not a copy.
        juce::TextButton& button;
        juce::String text, tooltip;
    };
    const Setup setups[] = {
        { importButton, TRANS ("IMPORTA..."), TRANS ("Importa cue da Pro Tools (testo Session Info / marker), EDL o tabella CSV/TSV") },
        { newCueButton, TRANS ("+ CUE"), TRANS ("Crea un cue dalla regione di loop (oppure 4 secondi dalla testina)") },
        { deleteButton, TRANS ("ELIMINA"), {} },
        { mergeButton, TRANS ("UNISCI"), TRANS ("Unisce i cue selezionati (Ctrl o Maiusc + clic) in uno solo: entrata del primo, uscita dell'ultimo, battute e note riunite") },
        { settingsButton, TRANS ("IMPOSTAZIONI"), {} },
        { csvButton, TRANS ("ESPORTA CSV"), TRANS ("Esporta l'elenco dei cue in CSV (cue sheet)") },
        { proToolsButton, TRANS ("ESPORTA PRO TOOLS"), TRANS ("Esporta l'elenco dei cue come testo di marker di Pro Tools") },
        { bwfButton, TRANS ("ESPORTA TAKE (BWF)"), TRANS ("Esporta i take attivi come file BWF con timecode, pronti da posizionare in Pro Tools") },
        { recordButton, TRANS ("REGISTRA CUE"), TRANS ("Pre-roll, bip, streamer e punch automatico sul cue selezionato") },
        { previousButton, TRANS ("< CUE"), {} },
        { nextButton, TRANS ("CUE >"), {} },
        { keepButton, TRANS ("TIENI QUESTO"), TRANS ("Tiene il take scelto: diventa quello attivo e tutti gli altri take del cue vengono scartati (si puo' annullare)") },
        { discardButton, TRANS ("SCARTA"), TRANS ("Scarta il take scelto (non suona piu' e non conta) o lo ripristina. Non lo cancella dal disco") },
        { deleteDiscardedButton, TRANS ("ELIMINA SCARTATE"), TRANS ("Elimina per sempre i take scartati di questo cue. Con Maiusc di tutti i cue") },
        { approveAllButton, TRANS ("APPROVA TUTTI"), TRANS ("Approva tutti i cue mostrati che hanno almeno un take (si puo' annullare)") },
        { listenButton, TRANS ("ASCOLTA"), TRANS ("Ascolta il take scelto da solo (con il video in sincrono). Un altro clic ferma l'ascolto") },
        { originalButton, TRANS ("ORIGINALE"), TRANS ("Ascolta la battuta originale del cue (l'audio di produzione, senza i take ZEV) con il video in sincrono. Un altro clic ferma l'ascolto") },
        { activateButton, TRANS ("ATTIVA"), TRANS ("Rende attivo il take scelto: e' quello che suona nel mix e che si esporta") },
        { deleteTakeButton, TRANS ("ELIMINA TAKE"), TRANS ("Elimina il take scelto (si puo' annullare)") },
    };
    for (auto& s : setups)
    {
        s.button.setButtonText (s.text);
        s.button.setTooltip (s.tooltip);
        // Keeps the buttons out of the Tab order and stops a click from giving them the focus, so
        // a later Space or Return does not press them again.
        s.button.setWantsKeyboardFocus (false);
        addAndMakeVisible (s.button);
    }

    recordButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff5a2420u));
    recordButton.setColour (juce::TextButton::buttonOnColourId, theme::colourTable.accent);
    recordButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff8a7du));
    recordButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    approvedToggle.setButtonText (TRANS ("APPROVATO"));
    approvedToggle.setTooltip (TRANS ("Approva il take scelto: diventa quello attivo e il cue risulta Approvato. Togliendo la spunta il cue torna a Registrato"));
    approvedToggle.setColour (juce::ToggleButton::textColourId, theme::colourTable.text);
    addAndMakeVisible (approvedToggle);

    stars.setTooltip (TRANS ("Valutazione del take scelto: da 1 a 5 stelle. Un secondo clic sulla stessa stella la toglie"));
    addAndMakeVisible (stars);

    importButton.onClick = [this] { call (actions.importCues); };
    newCueButton.onClick = [this] { call (actions.newCue); };
    deleteButton.onClick = [this] { deleteSelectedCues(); };
    mergeButton.onClick = [this] { mergeSelectedCues(); };
    settingsButton.onClick = [this] { call (actions.openSettings); };
    csvButton.onClick = [this] { call (actions.exportCsv); };
    proToolsButton.onClick = [this] { call (actions.exportProTools); };
    bwfButton.onClick = [this] { call (actions.exportBwf); };

    // One button starts and stops. The state is asked from the main window at each click, so no
    // flag kept here can fall out of step; without an isRecording callback the click counts as a
    // start.
    recordButton.onClick = [this] {
        if (actions.isRecording != nullptr && actions.isRecording())
            call (actions.stopRecording);
        else if (project.selection().currentCue != 0)
            call (actions.recordCue, project.selection().currentCue);
    };
    previousButton.onClick = [this] { stepCue (-1); };
    nextButton.onClick = [this] { stepCue (1); };

    recordTrackBox.onChange = [this] {
        // Item 1 is "Traccia selezionata" and item n + 2 is track n, so item 4 gives index 2, the
        // third track. Item 1 gives index -1 and an empty choice (id 0) gives -2; both fail the
        // range check and store -1. The track's id is stored, not its index, so the target doesn't
        // depend on the track's place in the list.
        const int index = recordTrackBox.getSelectedId() - 2;
        const auto& tracks = project.session().tracks;
        project.selector().setAdrTargetTrack (index >= 0 && index < (int) tracks.size() ? tracks[(size_t) index].id : -1);
    };
    addAndMakeVisible (recordTrackBox);

    // The take commands act on the cue shown and the chosen take.
    auto withTake = [this] (auto fn) {
        // Both members are read at click time through this, so a handler made once here follows
        // later changes of cue and take. fn is copied because the handler outlives this function.
        return [this, fn] {
            if (detailCueId != 0 && selectedTake != 0)
                fn (detailCueId, selectedTake);
        };
    };
    listenButton.onClick = [this] {
        if (actions.isListening != nullptr && actions.isListening())
        {
            call (actions.stopListening);
        }
        else if (selectedTake != 0)
        {
            // Set before the call, so that code running during it already sees which of the two
            // sources is being auditioned.
            auditionIsOriginal = false;
            call (actions.listenTake, detailCueId, selectedTake);
        }
    };
    originalButton.onClick = [this] {
        if (actions.isListening != nullptr && actions.isListening())
        {
            call (actions.stopListening);
        }
        else if (detailCueId != 0)
        {
            auditionIsOriginal = true;
            call (actions.listenOriginal, detailCueId);
        }
    };
    activateButton.onClick = withTake ([this] (int cue, int take) { project.cues().setActiveTake (cue, take); });
    deleteTakeButton.onClick = withTake ([this] (int cue, int take) { project.cues().deleteTake (cue, take); });
    keepButton.onClick = withTake ([this] (int cue, int take) { project.cues().keepTake (cue, take); });
    // Works as a switch: the take's present flag is looked up in the project and its opposite is
    // written, so a second click restores the take.
    discardButton.onClick = withTake ([this] (int cue, int take) {
        bool rejected = false;
        for (auto& t : project.cues().takes (cue))
            if (t.take == take)
                rejected = t.rejected;
        project.cues().setTakeRejected (cue, take, ! rejected);
    });
    // A ToggleButton flips its state before onClick runs, so getToggleState is already the value
    // the user wants.
    approvedToggle.onClick = withTake ([this] (int cue, int take) {
        project.cues().setTakeApproved (cue, take, approvedToggle.getToggleState());
    });
    stars.onChange = [this] (int value) {
        if (detailCueId != 0 && selectedTake != 0)
            project.cues().setTakeRating (detailCueId, selectedTake, value);
    };
    deleteDiscardedButton.onClick = [this] { deleteDiscardedTakes(); };
    approveAllButton.onClick = [this] { approveAllShown(); };
}

void AdrPanel::rebuildRecordTrackBox()
{
    // Clearing and selecting without notification keeps onChange from running, which would write a
    // target track to the project during a mere rebuild.
    recordTrackBox.clear (juce::dontSendNotification);
    recordTrackBox.addItem (TRANS ("Traccia selezionata"), 1);
    // Stays at item 1 when no track has the stored id. Only the box shows that choice then; the
    // project's target is left as it is.
    int chosen = 1;
    const auto& tracks = project.session().tracks;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        recordTrackBox.addItem (juce::String ((int) i + 1) + "  " + tracks[i].name, (int) i + 2);
        if (tracks[i].id == project.selection().adrTargetTrack)
            chosen = (int) i + 2;
    }
    recordTrackBox.setSelectedId (chosen, juce::dontSendNotification);
}

//==============================================================================
void AdrPanel::deleteSelectedCues()
{
    // Ids are gathered before anything is removed, because row numbers shift once cues are gone.
    std::vector<int> ids;
    const auto selection = table.getSelectedRows();
    int lowest = -1;
    for (int i = 0; i < selection.size(); ++i)
    {
        const int row = selection[i];
        if (const auto* cue = cueAtRow (row))
        {
            ids.push_back (cue->id);
            lowest = lowest < 0 ? row : juce::jmin (lowest, row);
        }
    }
    if (ids.empty())
    {
        if (project.selection().currentCue == 0)
            return;
        ids.push_back (project.selection().currentCue);
    }

    project.cues().removeCues (ids);
    // The rows are rebuilt at once, without waiting for a change message, because cueAtRow is used
    // below and must see the shortened list.
    applyFilters();
    table.updateContent();
    // Deselecting makes the table call selectedRowsChanged straight away, so the flag is raised
    // around it.
    updating = true;
    table.deselectAllRows();
    updating = false;

    // The cue that moved up into the lowest deleted row becomes current: deleting rows 3 and 5 of
    // 8 picks row 3, formerly row 4. Deleting rows 6 and 7 leaves 6 rows, so 6 is limited to 5. A
    // lowest of -1, from the fallback, becomes row 0. With no rows left the limit would be
    // invalid, hence the check.
    if (! rows.empty())
        makeCurrent (cueAtRow (juce::jlimit (0, (int) rows.size() - 1, juce::jmax (0, lowest)))->id, false);
}

void AdrPanel::mergeSelectedCues()
{
    std::vector<int> ids;
    const auto selection = table.getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        if (const auto* cue = cueAtRow (selection[i]))
            ids.push_back (cue->id);

    // The ids go over in ascending row order, even when there are fewer than two. A result of 0
    // means nothing was merged, and the user is told what to select.
    if (project.cues().mergeCues (ids) == 0)
    {
        const auto text = TRANS ("Seleziona almeno due cue (Ctrl o Maiusc + clic sulle righe).");
        dialogs::tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Unisci cue"), text, this);
    }
}

void AdrPanel::stepCue (int delta)
{
    if (rows.empty())
        return;
    // The limit stops at both ends without wrapping: on row 9 of 10, a step of 1 stays on 9. When
    // the current cue isn't shown its row is -1, so both a forward step (0) and a backward one
    // (-2) land on row 0. The result is a valid row, which the unchecked cueAtRow below relies on.
    const int row = juce::jlimit (0, (int) rows.size() - 1, rowOfCurrentCue() + delta);
    makeCurrent (cueAtRow (row)->id, true);
}

} // namespace vesk
