// The ReConform panel off screen with its run replaced by one that records each call: the
// start state for a saved and an unsaved session, choosing files through the dialogs'
// seam, when "Applica" may run (never twice for one choice), the report field, the layout
// and "Chiudi" inside its dialog window.

#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/ReconformPanel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
struct Call
{
    juce::File oldEdl, newEdl;
    bool addMarkers, saveFirst, apply;
};

/** A panel whose run records its calls and answers `answer`, two EDL files to choose, and
    the seam that hands out the next file in `toChoose`. */
struct PanelRig
{
    explicit PanelRig (bool sessionHasFile = true)
    {
        oldEdl.replaceWithText ("001  R1  V  C  01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n");
        newEdl.replaceWithText ("001  R1  V  C  01:00:00:00 01:00:10:00 01:00:05:00 01:00:15:00\n");
        panel = std::make_unique<ReconformPanel> (
            [this] (const juce::File& o, const juce::File& n, bool markers, bool save, bool apply, ReconformPanel::Done done) {
                calls.push_back ({ o, n, markers, save, apply });
                if (later)
                    pending = [done, text = answer] { done (text); };
                else
                    done (answer);
            },
            sessionHasFile);
        panel->setSize (620, 520);
        seam.choose = [this] (const dialogs::FileRequest&) {
            juce::Array<juce::File> files;
            if (! toChoose.isEmpty())
                files.add (toChoose.removeAndReturn (0));
            return files;
        };
    }

    /** Clicks a "Scegli..." and lets the seam's answer arrive. */
    void choose (juce::Button& button, const juce::File& file)
    {
        if (file != juce::File())
            toChoose.add (file);
        button.triggerClick();
        ASSERT_TRUE (runPostedMessageChain());
    }

    void chooseBoth()
    {
        choose (panel->chooseOld, oldEdl);
        choose (panel->chooseNew, newEdl);
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        ASSERT_TRUE (runPostedMessageChain());
    }

    juce::File folder = scratchFolder();
    juce::File oldEdl = folder.getChildFile ("vecchio.edl");
    juce::File newEdl = folder.getChildFile ("nuovo.edl");
    dialogs::TestSeam seam;
    juce::Array<juce::File> toChoose;
    juce::String answer = "rapporto";
    bool later = false;                  // the run answers when pending is called
    std::function<void()> pending;
    std::vector<Call> calls;
    std::unique_ptr<ReconformPanel> panel;
};
} // namespace

TEST (ReconformPanel, StartsWithApplyDisabledAndTheGuide)
{
    for (const bool hasFile : { true, false })
    {
        PanelRig rig (hasFile);
        auto& p = *rig.panel;
        EXPECT_FALSE (p.applyButton.isEnabled());
        EXPECT_TRUE (p.addMarkers.getToggleState());
        EXPECT_EQ (p.saveFirst.getToggleState(), hasFile) << "a session never saved has no version to keep";
        EXPECT_EQ (p.saveFirst.isEnabled(), hasFile);
        EXPECT_EQ (p.addMarkers.getButtonText(), "Aggiungi un marker sul materiale nuovo (senza audio)");
        EXPECT_EQ (p.saveFirst.getButtonText(), "Salva prima una versione della sessione (consigliato)");
        EXPECT_EQ (p.oldLabel.getText(), "EDL DEL VECCHIO MONTAGGIO");
        EXPECT_EQ (p.newLabel.getText(), "EDL DEL NUOVO MONTAGGIO");
        EXPECT_EQ (p.oldField.getTextToShowWhenEmpty(), "(nessun file)");
        EXPECT_TRUE (p.oldField.isReadOnly());
        EXPECT_TRUE (p.reportField.isReadOnly());
        EXPECT_TRUE (p.reportField.isMultiLine());
        EXPECT_TRUE (p.reportField.getText().startsWith ("Scegli l'EDL del montaggio su cui hai lavorato fin qui e quello del nuovo montaggio"));
        EXPECT_TRUE (p.reportField.getText().endsWith ("Il timecode degli EDL si legge nel formato della sessione."));

        // Without a file the toggle cannot be switched on: an apply asks for no version.
        if (! hasFile)
            p.saveFirst.triggerClick();
        rig.chooseBoth();
        rig.click (p.previewButton);
        rig.click (p.applyButton);
        ASSERT_EQ (rig.calls.size(), 2u);
        EXPECT_EQ (rig.calls[1].saveFirst, hasFile);
    }
}

TEST (ReconformPanel, ApplyNeedsAPreviewOverTwoFilesAndRunsOncePerChoice)
{
    PanelRig rig;
    auto& p = *rig.panel;

    // A preview without files runs (the run says what is missing) but enables nothing.
    rig.answer = "Scegli i due file EDL";
    rig.click (p.previewButton);
    ASSERT_EQ (rig.calls.size(), 1u);
    EXPECT_EQ (p.reportField.getText(), "Scegli i due file EDL");
    EXPECT_FALSE (p.applyButton.isEnabled());

    // Choosing: the title and patterns asked, a cancel changes nothing.
    rig.choose (p.chooseOld, {});
    ASSERT_EQ (rig.seam.requests.size(), 1u);
    EXPECT_EQ (rig.seam.requests[0].title, "Scegli l'EDL (CMX3600)");
    EXPECT_EQ (rig.seam.requests[0].patterns, "*.edl;*.txt");
    EXPECT_EQ (p.getOldEdl(), juce::File());
    EXPECT_EQ (p.oldField.getText(), "");
    rig.chooseBoth();
    EXPECT_EQ (p.oldField.getText(), rig.oldEdl.getFullPathName());
    EXPECT_EQ (p.newField.getText(), rig.newEdl.getFullPathName());

    rig.answer = "anteprima";
    p.addMarkers.setToggleState (false, juce::sendNotificationSync);
    rig.click (p.previewButton);
    ASSERT_EQ (rig.calls.size(), 2u);
    const auto& preview = rig.calls[1];
    EXPECT_EQ (preview.oldEdl, rig.oldEdl);
    EXPECT_EQ (preview.newEdl, rig.newEdl);
    EXPECT_FALSE (preview.addMarkers);
    EXPECT_FALSE (preview.saveFirst) << "a preview never keeps a version";
    EXPECT_FALSE (preview.apply);
    EXPECT_EQ (p.reportField.getText(), "anteprima");
    EXPECT_TRUE (p.applyButton.isEnabled());

    // A new choice needs a new preview.
    rig.choose (p.chooseNew, rig.newEdl);
    EXPECT_FALSE (p.applyButton.isEnabled());
    rig.click (p.applyButton);
    EXPECT_EQ (rig.calls.size(), 2u);
    rig.click (p.previewButton);
    EXPECT_TRUE (p.applyButton.isEnabled());

    rig.answer = "fatto";
    rig.click (p.applyButton);
    ASSERT_EQ (rig.calls.size(), 4u);
    EXPECT_TRUE (rig.calls[3].apply);
    EXPECT_TRUE (rig.calls[3].saveFirst);
    EXPECT_FALSE (rig.calls[3].addMarkers);
    EXPECT_EQ (p.reportField.getText(), "fatto");
    EXPECT_FALSE (p.applyButton.isEnabled());

    // After an apply a preview reports again but cannot lead to a second apply of the same
    // lists; choosing a file again can.
    rig.answer = "di nuovo";
    rig.click (p.previewButton);
    EXPECT_EQ (p.reportField.getText(), "di nuovo");
    EXPECT_FALSE (p.applyButton.isEnabled());
    rig.click (p.applyButton);
    EXPECT_EQ (rig.calls.size(), 5u);
    rig.choose (p.chooseOld, rig.oldEdl);
    rig.click (p.previewButton);
    EXPECT_TRUE (p.applyButton.isEnabled());

    // A chosen file deleted since: the preview leaves "Applica" off; an empty answer (the
    // main window gone) empties the report.
    ASSERT_TRUE (rig.newEdl.deleteFile());
    rig.answer = {};
    rig.click (p.previewButton);
    EXPECT_FALSE (p.applyButton.isEnabled());
    EXPECT_EQ (p.reportField.getText(), "");
}

TEST (ReconformPanel, LayoutShrinksAndChiudiClosesItsDialog)
{
    PanelRig rig;
    auto& p = *rig.panel;
    EXPECT_EQ (p.oldLabel.getBounds(), juce::Rectangle<int> (16, 16, 588, 18));
    EXPECT_EQ (p.oldField.getBounds(), juce::Rectangle<int> (16, 34, 480, 28));
    EXPECT_EQ (p.chooseOld.getBounds(), juce::Rectangle<int> (504, 34, 100, 28));
    EXPECT_EQ (p.newLabel.getBounds(), juce::Rectangle<int> (16, 70, 588, 18));
    EXPECT_EQ (p.chooseNew.getBounds(), juce::Rectangle<int> (504, 88, 100, 28));
    EXPECT_EQ (p.addMarkers.getBounds(), juce::Rectangle<int> (16, 124, 588, 24));
    EXPECT_EQ (p.saveFirst.getBounds(), juce::Rectangle<int> (16, 148, 588, 24));
    EXPECT_EQ (p.reportField.getBounds(), juce::Rectangle<int> (16, 178, 588, 284));
    EXPECT_EQ (p.closeButton.getBounds(), juce::Rectangle<int> (514, 470, 90, 34));
    EXPECT_EQ (p.applyButton.getBounds(), juce::Rectangle<int> (406, 470, 100, 34));
    EXPECT_EQ (p.previewButton.getBounds(), juce::Rectangle<int> (288, 470, 110, 34));

    const auto image = paintedComponent (p, juce::Colours::black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (6, 6), theme::colourTable.panel, 3)) << argb (image.getPixelAt (6, 6));
    EXPECT_TRUE (coloursNear (image.getPixelAt (200, 490), theme::colourTable.panel, 3)) << "left of the buttons";

    p.setSize (300, 150);
    EXPECT_EQ (p.reportField.getHeight(), 0);
    EXPECT_EQ (p.closeButton.getRight(), 284);
    EXPECT_GE (p.closeButton.getY(), p.saveFirst.getBottom());
    EXPECT_LE (p.closeButton.getBottom(), 134);

    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component::SafePointer<ReconformPanel> shown;
    {
        auto content = std::make_unique<ReconformPanel> ([] (const juce::File&, const juce::File&, bool, bool, bool, ReconformPanel::Done done) { done ({}); },
                                                         false);
        content->setSize (620, 520);
        shown = content.get();
        window = dialogs::launchWindow (std::move (content), "ReConform: nuovo montaggio", nullptr);
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window != nullptr && window->isCurrentlyModal(); }, 30000));
    shown->closeButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window == nullptr; }, 30000)) << "the dialog is deleted once closed";
}

TEST (ReconformPanel, ARunThatTakesAWhileHoldsTheButtonsUntilItsReport)
{
    PanelRig rig;
    auto& p = *rig.panel;
    rig.chooseBoth();
    rig.later = true;

    rig.answer = "anteprima";
    rig.click (p.previewButton);
    ASSERT_EQ (rig.calls.size(), 1u);
    EXPECT_FALSE (p.previewButton.isEnabled());
    EXPECT_FALSE (p.applyButton.isEnabled());
    rig.click (p.previewButton);
    EXPECT_EQ (rig.calls.size(), 1u) << "one run at a time";

    rig.pending();
    EXPECT_EQ (p.reportField.getText(), "anteprima");
    EXPECT_TRUE (p.previewButton.isEnabled());
    EXPECT_TRUE (p.applyButton.isEnabled());

    // A file chosen while a preview runs: its report shows, "Applica" waits for a new one.
    rig.click (p.previewButton);
    rig.choose (p.chooseNew, rig.newEdl);
    rig.pending();
    EXPECT_FALSE (p.applyButton.isEnabled());

    rig.click (p.previewButton);
    rig.pending();
    rig.answer = "fatto";
    rig.click (p.applyButton);
    EXPECT_FALSE (p.previewButton.isEnabled()) << "no preview while the apply runs";
    rig.pending();
    EXPECT_EQ (p.reportField.getText(), "fatto");
    EXPECT_TRUE (p.previewButton.isEnabled());
    EXPECT_FALSE (p.applyButton.isEnabled());
    EXPECT_EQ (rig.calls.size(), 4u);

    // The panel gone before its report: nothing is touched.
    rig.click (p.previewButton);
    rig.panel.reset();
    rig.pending();
}
