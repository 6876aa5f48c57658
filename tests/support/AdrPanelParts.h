/*
 * Collects references to the members of a cue panel so that a test can inspect and drive it. The
 * constructor binds each reference to the panel's member of the same name and copies no state, so
 * a read gives the panel's present value and a write changes the panel itself. parts() is the
 * short way to make one from a panel. The panel must outlive the struct, which owns nothing.
 */
#pragma once

#include "ui/adr/AdrPanel.h"

namespace vesk::test
{

/** What the tests read and press of the cue panel's insides: its controls, fields and
    areas, by reference. */
struct AdrPanelParts
{
    // References can only be bound in this initialiser list, so a new entry needs both a
    // declaration below and a line here; without the latter the constructor does not compile.
    // Members are initialised in the order of their declaration, so keep the two lists in the same
    // order.
    explicit AdrPanelParts (AdrPanel& p)
        : project (p.project),
          actions (p.actions),
          table (p.table),
          importButton (p.importButton),
          newCueButton (p.newCueButton),
          deleteButton (p.deleteButton),
          mergeButton (p.mergeButton),
          settingsButton (p.settingsButton),
          csvButton (p.csvButton),
          proToolsButton (p.proToolsButton),
          bwfButton (p.bwfButton),
          recordButton (p.recordButton),
          previousButton (p.previousButton),
          nextButton (p.nextButton),
          keepButton (p.keepButton),
          discardButton (p.discardButton),
          deleteDiscardedButton (p.deleteDiscardedButton),
          approveAllButton (p.approveAllButton),
          listenButton (p.listenButton),
          originalButton (p.originalButton),
          activateButton (p.activateButton),
          deleteTakeButton (p.deleteTakeButton),
          stars (p.stars),
          approvedToggle (p.approvedToggle),
          ratingLabel (p.ratingLabel),
          characterLabel (p.characterLabel),
          sceneLabel (p.sceneLabel),
          reelLabel (p.reelLabel),
          inLabel (p.inLabel),
          outLabel (p.outLabel),
          statusLabel (p.statusLabel),
          dialogueLabel (p.dialogueLabel),
          notesLabel (p.notesLabel),
          recordTrackLabel (p.recordTrackLabel),
          takeLabel (p.takeLabel),
          characterEditor (p.characterEditor),
          sceneEditor (p.sceneEditor),
          reelEditor (p.reelEditor),
          inEditor (p.inEditor),
          outEditor (p.outEditor),
          dialogueEditor (p.dialogueEditor),
          notesEditor (p.notesEditor),
          statusBox (p.statusBox),
          recordTrackBox (p.recordTrackBox),
          characterBox (p.characterBox),
          stateBox (p.stateBox),
          stateFilter (p.stateFilter),
          characterFilterLabel (p.characterFilterLabel),
          countLabel (p.countLabel),
          characterFilter (p.characterFilter),
          rows (p.rows),
          takeButtons (p.takeButtons),
          updating (p.updating),
          detailCueId (p.detailCueId),
          selectedTake (p.selectedTake),
          auditionIsOriginal (p.auditionIsOriginal),
          detailsArea (p.detailsArea)
    {
    }

    // Reference members cannot be bound again, so the struct can be copied but not assigned. For
    // another panel, make a new one.
    Project& project;
    AdrPanel::Actions& actions;
    juce::TableListBox& table;
    juce::TextButton& importButton;
    juce::TextButton& newCueButton;
    juce::TextButton& deleteButton;
    juce::TextButton& mergeButton;
    juce::TextButton& settingsButton;
    juce::TextButton& csvButton;
    juce::TextButton& proToolsButton;
    juce::TextButton& bwfButton;
    juce::TextButton& recordButton;
    juce::TextButton& previousButton;
    juce::TextButton& nextButton;
    juce::TextButton& keepButton;
    juce::TextButton& discardButton;
    juce::TextButton& deleteDiscardedButton;
    juce::TextButton& approveAllButton;
    juce::TextButton& listenButton;
    juce::TextButton& originalButton;
    juce::TextButton& activateButton;
    juce::TextButton& deleteTakeButton;
    StarRating& stars;
    juce::ToggleButton& approvedToggle;
    juce::Label& ratingLabel;
    juce::Label& characterLabel;
    juce::Label& sceneLabel;
    juce::Label& reelLabel;
    juce::Label& inLabel;
    juce::Label& outLabel;
    juce::Label& statusLabel;
    juce::Label& dialogueLabel;
    juce::Label& notesLabel;
    juce::Label& recordTrackLabel;
    juce::Label& takeLabel;
    juce::TextEditor& characterEditor;
    juce::TextEditor& sceneEditor;
    juce::TextEditor& reelEditor;
    juce::TextEditor& inEditor;
    juce::TextEditor& outEditor;
    juce::TextEditor& dialogueEditor;
    juce::TextEditor& notesEditor;
    juce::ComboBox& statusBox;
    juce::ComboBox& recordTrackBox;
    juce::ComboBox& characterBox;
    juce::ComboBox& stateBox;
    // A plain value: assigning to it writes the panel's variable and runs no other code, so a test
    // that changes it must itself trigger whatever update it then checks.
    int& stateFilter;
    juce::Label& characterFilterLabel;
    juce::Label& countLabel;
    juce::String& characterFilter;
    // Bound to the vector, not to its elements, so it stays valid when the panel refills it. An
    // element reference or iterator kept across such a change may not.
    std::vector<size_t>& rows;
    // The vector owns the buttons, so a raw pointer taken from it is good only while its entry
    // exists. Check the size before indexing.
    std::vector<std::unique_ptr<juce::TextButton>>& takeButtons;
    bool& updating;
    int& detailCueId;
    int& selectedTake;
    bool& auditionIsOriginal;
    // Reads the rectangle as it stands now; copy it to compare the area before and after a change.
    juce::Rectangle<int>& detailsArea;
};

// Inline, so that several test sources can include this header without defining the function
// twice.
inline AdrPanelParts parts (AdrPanel& panel)
{
    return AdrPanelParts (panel);
}

} // namespace vesk::test
