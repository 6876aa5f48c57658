// ReConform from the Modifica menu of a real main component: the command opens its
// dialog, the dialog's preview and apply run on the window's session (with the safety
// version of a saved session and the picture's cue overlay built again), and once the
// window is gone the dialog's run answers nothing.

#include "export/SessionVersions.h"
#include "model/Project.h"
#include "support/MainStart.h"
#include "support/MediaFiles.h"
#include "support/MenuItems.h"
#include "support/MessageLoop.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/export/ReconformPanel.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace
{
juce::DialogWindow* modalDialog()
{
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** A main window without an audio server on fresh settings, its session at 25 fps from
    01:00:00:00 with one clip over 5..30 s and a cue at 12 s, and two lists in which the
    material of 10..20 s moves to 21 s. */
struct ReconformWindow
{
    ReconformWindow()
    {
        EXPECT_TRUE (runPostedMessages()) << "what the start posted was never handled";
        seam.boxes.clear();
        auto& p = main->getProject();
        sec = (juce::int64) p.getSampleRate();
        setSetting (p, &SessionSettings::tcFormat, 2);
        setSetting (p, &SessionSettings::tcStart, 3600.0);
        auto asset = wavAsset (main->getFormatManager(), "lungo", 30 * sec, 3);
        p.tracks().addTrack();
        fieldsOf (p).session.tracks[0].clips.push_back (makeClip (1, asset, 5 * sec, 25 * sec));
        fieldsOf (p).nextClipId = 10;
        cueId = addSecondsCue (p, 1, 12.0, 14.0);
        oldEdl.replaceWithText ("001  R1  V  C  01:00:00:00 01:00:10:00 01:00:00:00 01:00:10:00\n"
                                "002  R2  V  C  02:00:00:00 02:00:10:00 01:00:10:00 01:00:20:00\n"
                                "003  R3  V  C  03:00:00:00 03:00:10:00 01:00:20:00 01:00:30:00\n");
        newEdl.replaceWithText ("001  R3  V  C  03:00:00:00 03:00:10:00 01:00:00:00 01:00:10:00\n"
                                "002  R1  V  C  01:00:00:00 01:00:10:00 01:00:10:00 01:00:20:00\n"
                                "003  R9  V  C  09:00:00:00 09:00:01:00 01:00:20:00 01:00:21:00\n"
                                "004  R2  V  C  02:00:00:00 02:00:10:00 01:00:21:00 01:00:31:00\n");
        seam.choose = [this] (const dialogs::FileRequest&) {
            return toChoose.isEmpty() ? juce::Array<juce::File>() : juce::Array<juce::File> { toChoose.removeAndReturn (0) };
        };
    }

    /** Runs 12381 from the Modifica menu and returns the panel of the dialog it opened. */
    ReconformPanel* openDialog()
    {
        const auto item = commandItem (static_cast<juce::MenuBarModel&> (*main).getMenuForIndex (1, "Modifica"), CommandIds::reconform);
        EXPECT_EQ (item.text, "ReConform: nuovo montaggio da EDL...");
        EXPECT_TRUE (item.isEnabled);
        EXPECT_TRUE (choose (item));
        if (! runMessageLoopUntil ([] { return modalDialog() != nullptr; }, 2000))
            return nullptr;
        window = modalDialog();
        return dynamic_cast<ReconformPanel*> (window->getContentComponent());
    }

    void pick (juce::Button& button, const juce::File& file)
    {
        toChoose.add (file);
        button.triggerClick();
        EXPECT_TRUE (runMessageLoopUntil ([this] { return toChoose.isEmpty(); }, 30000)) << "the file chooser never came";
        // The chooser hands its file over in a message of its own.
        EXPECT_TRUE (runPostedMessages()) << "the chosen file was never handed over";
    }

    juce::int64 firstClipStart() const { return main->getProject().session().tracks[0].clips[0].start; }

    const bool settingsFresh = (freshSettings(), true);
    const JackServerSwitch noServer { "quillory-no-server" };
    std::unique_ptr<MainComponent> main = std::make_unique<MainComponent>();
    dialogs::TestSeam seam;
    juce::File folder = scratchFolder();
    juce::File oldEdl = folder.getChildFile ("vecchio.edl");
    juce::File newEdl = folder.getChildFile ("nuovo.edl");
    juce::Array<juce::File> toChoose;
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::int64 sec = 48000;
    int cueId = 0;
};
} // namespace

TEST (MainReconform, TheDialogPreviewsAndAppliesOnTheSession)
{
    ReconformWindow w;
    auto& p = w.main->getProject();

    // A session never saved: no safety version can be asked for.
    auto* panel = w.openDialog();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (w.window->getName(), "ReConform: nuovo montaggio");
    EXPECT_EQ (panel->getWidth(), 620);
    EXPECT_EQ (panel->getHeight(), 520);
    EXPECT_TRUE (w.window->isResizable());
    EXPECT_FALSE (panel->saveFirst.isEnabled());
    EXPECT_FALSE (panel->saveFirst.getToggleState());
    panel->closeButton.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.window == nullptr; }, 30000));

    juce::String error;
    const auto film = w.folder.getChildFile ("Film.qly");
    ASSERT_TRUE (p.files().save (film, error)) << error;
    panel = w.openDialog();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->saveFirst.isEnabled());
    EXPECT_TRUE (panel->saveFirst.getToggleState());
    w.pick (panel->chooseOld, w.oldEdl);
    w.pick (panel->chooseNew, w.newEdl);

    const auto hint = panel->reportField.getText();
    panel->previewButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->reportField.getText() != hint; }, 30000)) << "the preview never came";
    EXPECT_TRUE (panel->reportField.getText().startsWith ("3 pezzi in comune (30.0 s spostati)\n")) << panel->reportField.getText();
    EXPECT_TRUE (panel->reportField.getText().endsWith ("Premi Applica per eseguire."));
    EXPECT_EQ (w.firstClipStart(), 5 * w.sec);
    EXPECT_TRUE (listVersions (film).empty());
    ASSERT_TRUE (panel->applyButton.isEnabled());

    // The picture's overlay shows the current cue where it is, before and after the apply.
    p.selector().setCurrentCue (w.cueId);
    w.main->getVideoPane().updateCueOverlay (w.main->getRecording().recordingCue());
    EXPECT_NEAR (w.main->getVideoPane().cueOverlay().in, 12.0, 1e-9);

    const auto preview = panel->reportField.getText();
    panel->applyButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return panel->reportField.getText() != preview; }, 30000)) << "the apply's report never came";
    const auto text = panel->reportField.getText();
    const auto versions = listVersions (film);
    ASSERT_EQ (versions.size(), 1u);
    EXPECT_EQ (versions[0].note, "prima del ReConform");
    EXPECT_TRUE (text.startsWith ("Versione di sicurezza salvata: " + versions[0].file.getFileName() + "\n")) << text;
    EXPECT_TRUE (text.endsWith ("e controlla la sincronia."));
    EXPECT_EQ (w.firstClipStart(), 15 * w.sec) << "R1 material moved by 10 s";
    EXPECT_EQ (p.session().adrCues[0].in, 23 * w.sec);
    EXPECT_NEAR (w.main->getVideoPane().cueOverlay().in, 23.0, 1e-9) << "the overlay is built again at once";
    EXPECT_FALSE (panel->applyButton.isEnabled());

    // One undo from the Modifica menu's command restores the session.
    EXPECT_TRUE (w.main->getCommandManager().invokeDirectly (CommandIds::undo, false));
    EXPECT_EQ (w.firstClipStart(), 5 * w.sec);
    EXPECT_EQ (p.session().adrCues[0].in, 12 * w.sec);

    // The window gone, the dialog's run answers nothing and changes nothing.
    juce::Component::SafePointer<ReconformPanel> orphan (panel);
    w.main.reset();
    ASSERT_NE (orphan, nullptr);
    orphan->previewButton.triggerClick();
    ASSERT_TRUE (runPostedMessages()) << "the click was never handled";
    EXPECT_EQ (orphan->reportField.getText(), "");
    orphan->closeButton.triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return w.window == nullptr; }, 30000));
}
