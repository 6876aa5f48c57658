// The preference dialogs of the main window: the settings panel, the session settings and
// the keyboard shortcut editor, each a modal dialog that owns its content.

#include "ui/main/MainComponent.h"

#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/KeyEditorPanel.h"
#include "ui/dialogs/SessionSettingsDialog.h"
#include "ui/dialogs/SettingsPanel.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk
{

namespace
{
/** Brings an open dialog to the front; false when there is none. */
bool bringToFront (juce::Component::SafePointer<juce::DialogWindow>& dialog)
{
    // The safe pointer becomes null when the dialog is deleted, so a non-null one means the window
    // still exists. This is what keeps each of these dialogs to a single instance.
    if (auto* open = dialog.getComponent())
    {
        open->toFront (true);
        return true;
    }
    return false;
}

// Copies the dialog's values into the project first and refreshes afterwards, so that whatever is
// redrawn already reads the new settings.
void applySessionSettings (MainComponent& main, const SessionSettingsDialog::Values& values)
{
    auto& project = *main.project;
    project.tcFormat = values.timecodeFormat;
    project.tcStart = values.sessionStart;
    project.rulerTimecode = values.rulerShowsTimecode;
    project.adrPreRoll = values.preRoll;
    project.adrPostRoll = values.postRoll;
    project.adrBeeps = values.beepCount;
    project.adrStreamer = values.adrStreamer;
    project.adrOverlay = values.overlayFields;
    project.adrDialogueSize = values.dialogueFontPx;
    project.adrNaming = values.takeNamePattern;

    main.overlaySignature.clear();   // the picture's cue overlay is rebuilt at the next tick
    project.commitViewState();        // not an undo step
    main.repaint();
    main.timeline->repaint();
}
} // namespace

void MainComponent::showSettingsWindow()
{
    if (bringToFront (settingsDialog))
        return;

    // These callbacks hold a plain this, unlike the session settings dialog with its safe pointer.
    // The panel must therefore not outlive the main window; closeSettingsDialogs can delete it
    // first.
    SettingsPanel::Actions actions;
    actions.returnToStart = [this] { return returnToStart; };
    actions.setReturnToStart = [this] (bool on) {
        returnToStart = on;
        // Tells the command manager's listeners that a command's state may have changed, so menus
        // and buttons tied to it can be refreshed.
        commandManager.commandStatusChanged();
    };
    actions.layoutPreset = [this] { return layoutPreset; };
    actions.setLayout = [this] (int preset) { setLayout (preset, true); };
    actions.headerControls = [this] { return (int) timeline->headerControls; };
    actions.setHeaderControls = [this] (int mask) { timeline->setHeaderControls (mask); };
    actions.repaintTimeline = [this] { timeline->repaint(); };
    actions.showSessionSettings = [this] { showSessionSettings(); };
    actions.openHeadphonesWindow = [this] { toggleCueWindow(); };
    actions.showKeyEditor = [this] { showKeyEditor(); };

    settingsDialog = dialogs::launchWindow (std::make_unique<SettingsPanel> (engine, *project, std::move (actions)),
                                            TRANS ("Impostazioni"), this, true, true);
}

void MainComponent::showSessionSettings()
{
    if (bringToFront (sessionSettingsDialog))
        return;

    juce::Component::SafePointer<MainComponent> safe (this);
    // The dialog hands its values back through this callback instead of the caller waiting for a
    // result, since launchWindow returns while the window is still open. If the main window has
    // gone, the values are dropped.
    auto dialog = std::make_unique<SessionSettingsDialog> (*project, [safe] (const SessionSettingsDialog::Values& values) {
        if (auto* main = safe.getComponent())
            applySessionSettings (*main, values);
    });
    // Sized before the launch because the window is sized around its content.
    dialog->setSize (520, 640);
    sessionSettingsDialog = dialogs::launchWindow (std::move (dialog), TRANS ("Impostazioni sessione: timecode e ZEV"), this);
}

void MainComponent::showKeyEditor()
{
    if (bringToFront (keyEditorDialog))
        return;

    keyEditorDialog = dialogs::launchWindow (createKeyEditorPanel (commandManager), TRANS ("Scorciatoie da tastiera"),
                                             this, true, true);
}

void MainComponent::closeSettingsDialogs()
{
    // The last opened sits on top of the others.
    for (auto* dialog : { &keyEditorDialog, &sessionSettingsDialog, &settingsDialog })
        if (auto* window = dialog->getComponent())
        {
            // Modality is ended before the window is destroyed. Deleting it here, rather than
            // leaving that to the message loop, means the panel and its callbacks are gone when
            // this method returns. The safe pointers then clear themselves, so a second call finds
            // nothing to close.
            window->exitModalState (0);
            delete window;
        }
}

namespace commands
{
const BindingList& settingsBindings()
{
    // No entry has a state function. Running a command while its dialog is open brings that dialog
    // to the front.
    static const BindingList list {
        { CommandIds::showSettings, [] (MainComponent& m) { m.showSettingsWindow(); } },
        { CommandIds::sessionSettings, [] (MainComponent& m) { m.showSessionSettings(); } },
        { CommandIds::customiseShortcuts, [] (MainComponent& m) { m.showKeyEditor(); } },
    };
    return list;
}
} // namespace commands

} // namespace vesk
