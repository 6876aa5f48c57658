/*
 * Shows the current cue's takes as a row of buttons and keeps the audition, rating and approval
 * controls in step with the chosen one. rebuildTakes settles selectedTake, makes the buttons and
 * then calls setTakeControls, which derives each control's text and enabled state from the cue,
 * the selected take and whether something is being listened to. A click on a take goes through
 * rebuildTakes again before the audition starts. Two bulk actions, deleting rejected takes and
 * approving the listed cues, report when there was nothing to do.
 */
#include "ui/adr/AdrPanel.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/look/Theme.h"

#include <algorithm>

namespace vesk
{

void AdrPanel::rebuildTakes()
{
    // A take button may be running its own click here: it is freed once that has returned.
    for (auto& b : takeButtons)
    {
        // The old button leaves the panel at once but stays alive in retiredTakeButtons, because
        // its onClick holds the captures that are still read after rebuildTakes returns.
        removeChildComponent (b.get());
        retiredTakeButtons.push_back (std::move (b));
    }
    takeButtons.clear();
    // The callback runs later from the message loop, when the panel may already be gone; the
    // SafePointer is then null and nothing is touched.
    juce::Component::SafePointer<AdrPanel> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
            safe->retiredTakeButtons.clear();
    });

    const auto* cue = project.cues().findCue (project.selection().currentCue);
    const auto takes = cue != nullptr ? project.cues().takes (cue->id) : std::vector<ProjectCues::Take>();
    const auto hasTake = [&takes] (int n) {
        return std::any_of (takes.begin(), takes.end(), [n] (const ProjectCues::Take& t) { return t.take == n; });
    };

    // The selection is kept while the cue has a take of that number. Otherwise it falls to the
    // active take, then to the last in the list, then to 0 for none. With takes 1, 2 and 4, a
    // selected 3 and no valid active take, it becomes 4.
    if (! hasTake (selectedTake))
        selectedTake = cue != nullptr && hasTake (cue->activeTake) ? cue->activeTake
                       : takes.empty()                              ? 0
                                                                    : takes.back().take;

    const auto& colours = theme::colourTable;

    for (const auto& take : takes)
    {
        const int n = take.take;
        const int rating = take.rating;
        const bool rejected = take.rejected;
        const bool active = take.active;
        auto text = "T" + juce::String (n);
        // The mark needs both an approved cue and the active take, so the other takes of an
        // approved cue go without it.
        if (cue->status == CueStatus::Approved && active)
            text << juce::String::fromUTF8 (" \xe2\x9c\x93");
        // Rejection hides the rating, and a rating of 0 adds nothing: take 3 rated 4 starts with
        // "T3 4", the same take rejected reads "T3 x".
        if (rejected)
            text << " x";
        else if (rating >= 1)
            text << " " << rating << juce::String::fromUTF8 ("\xe2\x98\x85");

        auto button = std::make_unique<juce::TextButton> (text);
        button->setToggleState (n == selectedTake, juce::dontSendNotification);
        // The toggle state is set only from selectedTake, so a click cannot leave two buttons lit.
        button->setClickingTogglesState (false);
        button->setWantsKeyboardFocus (false);
        button->setColour (juce::TextButton::textColourOffId, rejected ? colours.dim : active ? colours.green : colours.text);
        button->setTooltip (TRANS ("Take ") + juce::String (n) + (active ? TRANS (" (attivo, in verde). ") : TRANS (". "))
                            + TRANS ("Clic: sceglie il take e lo ascolta"));

        const int cueId = cue->id;
        button->onClick = [this, n, cueId] {
            selectedTake = n;
            auditionIsOriginal = false;
            // This replaces the very button that was clicked. The selection and auditionIsOriginal
            // are set first because the rebuild reads both.
            rebuildTakes();
            if (actions.listenTake != nullptr)
                actions.listenTake (cueId, n);
        };
        addAndMakeVisible (*button);
        takeButtons.push_back (std::move (button));
    }

    setTakeControls (cue);
    resized();
}

// Accepts a null cue. A selectedTake of 0 means no take, which disables the controls that act on
// one; the original can still be heard as long as there is a cue.
void AdrPanel::setTakeControls (const AdrCue* cue)
{
    const bool listening = actions.isListening != nullptr && actions.isListening();
    const bool hasTake = selectedTake != 0;

    int rating = 0;
    bool rejected = false;
    int openTakes = 0;
    if (cue != nullptr)
        for (auto& take : project.cues().takes (cue->id))
        {
            if (take.take == selectedTake)
            {
                rating = take.rating;
                rejected = take.rejected;
            }
            if (! take.rejected)
                ++openTakes;
        }
    const bool isActive = cue != nullptr && hasTake && cue->activeTake == selectedTake;

    // auditionIsOriginal tells which of the two auditions is running. That one's button turns into
    // STOP and the other is disabled, so a running audition is stopped from the button that stands
    // for it.
    listenButton.setButtonText (listening && ! auditionIsOriginal ? TRANS ("STOP") : TRANS ("ASCOLTA"));
    listenButton.setEnabled (hasTake && ! (listening && auditionIsOriginal));
    originalButton.setButtonText (listening && auditionIsOriginal ? TRANS ("STOP") : TRANS ("ORIGINALE"));
    originalButton.setEnabled (cue != nullptr && ! (listening && ! auditionIsOriginal));
    activateButton.setEnabled (hasTake && cue != nullptr && ! isActive);
    deleteTakeButton.setEnabled (hasTake);

    if (stars.rating != rating)
    {
        stars.rating = rating;
        stars.repaint();
    }
    stars.setEnabled (hasTake);

    approvedToggle.setToggleState (cue != nullptr && cue->status == CueStatus::Approved && isActive, juce::dontSendNotification);
    approvedToggle.setEnabled (hasTake);
    // Keeping has an effect unless the selected take is already active, not rejected and the only
    // one left open. With two open takes the button stays enabled even on the active one.
    keepButton.setEnabled (hasTake && (openTakes > 1 || rejected || ! isActive));
    discardButton.setButtonText (hasTake && rejected ? TRANS ("RIPRISTINA") : TRANS ("SCARTA"));
    discardButton.setEnabled (hasTake);
    deleteDiscardedButton.setEnabled (true);
}

void AdrPanel::deleteDiscardedTakes()
{
    // Without a loaded cue, or with Shift held, the id passed on is 0, which stands for all cues.
    const bool allCues = detailCueId == 0 || juce::ModifierKeys::getCurrentModifiers().isShiftDown();
    if (project.cues().deleteRejectedTakes (allCues ? 0 : detailCueId) == 0)
        dialogs::tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Take scartati"),
                       TRANS ("Non ci sono take scartati da eliminare."), this);
}

void AdrPanel::approveAllShown()
{
    // Ids are gathered before anything is changed, so the loop never walks rows that the approval
    // itself may refresh. Rows without a cue are skipped.
    std::vector<int> ids;
    for (int row = 0; row < (int) rows.size(); ++row)
        if (const auto* cue = cueAtRow (row))
            ids.push_back (cue->id);

    if (project.cues().setCuesDone (ids, true) == 0)
        dialogs::tell (juce::MessageBoxIconType::InfoIcon, TRANS ("Approva tutti"),
                       TRANS ("Non ci sono cue registrati da approvare."), this);
}

} // namespace vesk
