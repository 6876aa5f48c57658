#pragma once

#include "ui/adr/StarRating.h"
#include "ui/look/TabFocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

class Project;
struct AdrCue;

namespace test
{
struct AdrPanelParts;
}

/** The working surface of ZEV: the session's cues in a table with two filters, the
    details of the current cue, its takes with audition, rating and approval, and the cue
    commands. It keeps no copy of the cues: it reads the project whenever it paints or
    rebuilds, changes it only through Project operations and rebuilds on every change
    message. What needs the main window goes through `Actions`; an empty member makes its
    control do nothing. Message thread only. */
class AdrPanel : public juce::Component,
                 public juce::TableListBoxModel,
                 public juce::ChangeListener
{
public:
    /** The callbacks of the main window, in this order. */
    struct Actions
    {
        std::function<void()> importCues;
        std::function<void()> newCue;
        std::function<void()> exportCsv;
        std::function<void()> exportProTools;
        std::function<void()> exportBwf;
        std::function<void()> openSettings;
        std::function<void()> stopRecording;
        std::function<void()> stopListening;
        std::function<void (int)> recordCue;
        std::function<void (int)> locateCue;
        std::function<void (int, int)> listenTake;
        std::function<void (int)> listenOriginal;
        std::function<bool()> isRecording;
        std::function<bool()> isListening;
    };

    enum ColumnId
    {
        numberColumn = 1,
        stateColumn = 2,
        characterColumn = 3,
        sceneColumn = 4,
        inColumn = 5,
        outColumn = 6,
        lengthColumn = 7,
        takeColumn = 8,
        dialogueColumn = 9,
        approvedColumn = 10
    };

    AdrPanel (Project& project, Actions actions);
    ~AdrPanel() override;

    //==============================================================================
    /** Rebuilds the table, the record-track box, the details and the takes from the project. */
    void refresh();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The cue of a shown row, or null. */
    const AdrCue* cueAtRow (int row) const;
    /** The row of the project's current cue, or -1. */
    int rowOfCurrentCue() const;
    /** The text a painted cell shows ("#", "Stato", "In", "Out", "Durata", "Take"). */
    juce::String cellText (int row, int columnId) const;

    /** Fills the details editor from the current cue; ends with rebuildTakes. */
    void loadDetails();
    /** Writes the details editor into the cue it shows, as one undo step when anything changed. */
    void commitDetails();

    /** Rebuilds the take buttons and the state of every take control. */
    void rebuildTakes();
    /** "ELIMINA SCARTATE": this cue's discarded takes, every cue's with Shift or without a cue. */
    void deleteDiscardedTakes();
    /** "APPROVA TUTTI": every shown cue with a take. */
    void approveAllShown();

    void deleteSelectedCues();
    void mergeSelectedCues();
    void stepCue (int delta);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A theme change: the table's cell editors take the new colours. */
    void lookAndFeelChanged() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

private:
    friend struct test::AdrPanelParts;

    /** The cue table, with a ring along its edge while Tab gave it the focus. */
    class CueTable : public juce::TableListBox
    {
    public:
        void paintOverChildren (juce::Graphics& g) override;
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;

    private:
        theme::TabFocusRing focusRing;
    };

    Project& project;
    Actions actions;
    CueTable table;

    juce::TextButton importButton, newCueButton, deleteButton, mergeButton, settingsButton, csvButton,
        proToolsButton, bwfButton, recordButton, previousButton, nextButton, keepButton, discardButton,
        deleteDiscardedButton, approveAllButton, listenButton, originalButton, activateButton, deleteTakeButton;
    StarRating stars;
    juce::ToggleButton approvedToggle;
    juce::Label ratingLabel, characterLabel, sceneLabel, reelLabel, inLabel, outLabel, statusLabel, dialogueLabel,
        notesLabel, recordTrackLabel, takeLabel;
    juce::TextEditor characterEditor, sceneEditor, reelEditor, inEditor, outEditor, dialogueEditor, notesEditor;
    juce::ComboBox statusBox, recordTrackBox, characterBox, stateBox;
    int stateFilter = -1;
    juce::Label characterFilterLabel;
    juce::Label countLabel;
    juce::String characterFilter;
    std::vector<size_t> rows;
    std::vector<std::unique_ptr<juce::TextButton>> takeButtons;
    bool updating = false;
    int detailCueId = 0;
    int selectedTake = 0;
    bool auditionIsOriginal = false;
    juce::Rectangle<int> detailsArea;

    void setUpTable();
    void setUpButtons();
    void setUpLabels();
    void setUpDetails();
    void setUpFilters();
    void applyFilters();
    void rebuildRecordTrackBox();
    void characterFilterChanged();
    void makeCurrent (int cueId, bool locate);
    void commitCell (int row, int columnId, const juce::String& text);
    void setTakeControls (const AdrCue* cue);
    void layoutDetails();
    double rate() const;

    // Take buttons replaced while one of them runs its click are freed after the click.
    std::vector<std::unique_ptr<juce::TextButton>> retiredTakeButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdrPanel)
};

} // namespace vesk
