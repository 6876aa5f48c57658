/*
 * Opens the main window's dialogs and watches the preference and terms windows through
 * SafePointers, which turn null by themselves once a window is deleted. A show method first tries
 * to raise its watched window and launches a new one only if there is none. Answers come back
 * later through callbacks, so the ones that touch this object hold a weak reference and check it
 * first. The terms run as a loop: the startup gate opens the dialog, the answer is handled on a
 * later message, and an acceptance is stored and passed through the gate again.
 */
#include "ui/main/MainDialogs.h"

#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "ui/dialogs/AudioDeviceSelector.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/EulaPanel.h"
#include "ui/dialogs/KeyEditorPanel.h"
#include "ui/dialogs/KeyNames.h"
#include "ui/dialogs/SessionSettingsDialog.h"
#include "ui/dialogs/TermsOfUse.h"
#include "ui/look/Theme.h"

namespace vesk
{

namespace
{
using Weak = juce::WeakReference<MainDialogs>;
using SafeDialog = juce::Component::SafePointer<juce::DialogWindow>;

/** Brings an open dialog to the front; false when there is none. */
bool bringToFront (SafeDialog& dialog)
{
    // A window the user has closed reads as null here, so no close handler has to reset the
    // pointer.
    if (auto* open = dialog.getComponent())
    {
        open->toFront (true);
        return true;
    }
    return false;
}

// Ends the modal state and deletes the window at once rather than waiting for the modal manager to
// do it. On return the content is gone too, so the caller may go on to tear down what the dialog
// was working on. Does nothing when the dialog is closed.
void closeDialog (SafeDialog& dialog)
{
    if (auto* window = dialog.getComponent())
    {
        window->exitModalState (0);
        delete window;
    }
}
} // namespace

MainDialogs::MainDialogs (Project& p, AudioEngine& e, juce::Component& main, juce::ApplicationCommandManager& c,
                          SettingsPanel::Actions actions, std::function<void()> applied, std::function<void()> quitProgram)
    : project (p), engine (e), mainWindow (main), commands (c), settingsActions (std::move (actions)),
      sessionSettingsApplied (std::move (applied)), quit (std::move (quitProgram))
{
    // Replaces whatever the caller put into these two actions, so that the settings panel opens
    // the dialogs watched here. Both capture this directly and may run only while this object
    // exists.
    settingsActions.showSessionSettings = [this] { showSessionSettings(); };
    settingsActions.showKeyEditor = [this] { showKeyEditor(); };
}

// Closes no window, since a SafePointer observes without owning. Dialogs that work on the engine,
// the project or the commands have to be closed with closeSettingsDialogs and closeAudioSettings
// before those objects go.
MainDialogs::~MainDialogs() = default;

//==============================================================================
void MainDialogs::showSettingsWindow()
{
    if (bringToFront (settings))
        return;

    settings = dialogs::launchWindow (makeSettingsPanel(),
                                      TRANS ("Impostazioni"), &mainWindow, true, true);
}

std::unique_ptr<SettingsPanel> MainDialogs::makeSettingsPanel()
{
    return std::make_unique<SettingsPanel> (engine, project, settingsActions);
}

void MainDialogs::showSessionSettings()
{
    if (bringToFront (sessionSettings))
        return;

    // Runs when the dialog hands over its values, by which time this object may be gone, hence the
    // weak reference.
    auto dialog = std::make_unique<SessionSettingsDialog> (project, [weak = Weak (this)] (const SessionSettingsDialog::Values& values) {
        if (weak == nullptr)
            return;
        auto& p = weak->project;
        // Edits a copy of the current settings, so that fields the dialog doesn't offer keep their
        // values when the whole set is written back.
        auto settings = p.settings();
        settings.tcFormat = values.timecodeFormat;
        settings.tcStart = values.sessionStart;
        settings.rulerTimecode = values.rulerShowsTimecode;
        settings.adrPreRoll = values.preRoll;
        settings.adrPostRoll = values.postRoll;
        settings.adrBeeps = values.beepCount;
        settings.adrStreamer = values.adrStreamer;
        settings.adrOverlay = values.overlayFields;
        settings.adrDialogueSize = values.dialogueFontPx;
        settings.adrNaming = values.takeNamePattern;
        p.setSettings (settings);
        p.commitViewState();   // not an undo step
        // Called last, so that the listener already finds the new settings in the project.
        if (weak->sessionSettingsApplied != nullptr)
            weak->sessionSettingsApplied();
    });
    dialog->setSize (520, 640);
    sessionSettings = dialogs::launchWindow (std::move (dialog), TRANS ("Impostazioni sessione: timecode e ZEV"), &mainWindow);
}

void MainDialogs::showKeyEditor()
{
    if (bringToFront (keyEditor))
        return;

    keyEditor = dialogs::launchWindow (createKeyEditorPanel (commands), TRANS ("Scorciatoie da tastiera"), &mainWindow, true, true);
}

void MainDialogs::showAudioSettings()
{
    if (bringToFront (audioSettings))
        return;

    auto selector = std::make_unique<AudioDeviceSelector> (engine.deviceManager, 0, 8, 0, 2, false, false, true, false);
    selector->setSize (520, 440);
    audioSettings = dialogs::launchWindow (std::move (selector), TRANS ("Impostazioni audio"), &mainWindow);
}

// Leaves the audio settings alone; closeAudioSettings handles those separately.
void MainDialogs::closeSettingsDialogs()
{
    // The last opened sits on top of the others.
    for (auto* dialog : { &keyEditor, &sessionSettings, &settings })
        closeDialog (*dialog);
}

void MainDialogs::closeAudioSettings()
{
    closeDialog (audioSettings);
}

//==============================================================================
juce::String MainDialogs::quickHelpText (juce::ApplicationCommandManager& commandManager)
{
    juce::String text = TRANS ("SCORCIATOIE DA TASTIERA\n\n");
    // The keys come from the live mappings, so the text shows the user's own shortcuts as they are
    // at the time of the call.
    auto* keys = commandManager.getKeyMappings();

    for (const auto& category : commandManager.getCommandCategories())
    {
        text << category.toUpperCase() << "\n";
        for (const auto id : commandManager.getCommandsInCategory (category))
        {
            const auto* info = commandManager.getCommandForID (id);
            if (info == nullptr)
                continue;

            // Names are padded to 52 characters after an indent of two, so the keys start in
            // column 55: a name of 10 characters gets 42 spaces. A longer name isn't cut but
            // pushes its keys to the right. The columns line up only in a monospaced font, which
            // showQuickHelp sets.
            text << "  " << info->shortName.paddedRight (' ', 52) << keyNames (keys->getKeyPressesAssignedToCommand (id), "  /  ")
                 << "\n";
        }
        text << "\n";
    }

    text << TRANS ("MOUSE\n"
                   "  Trascina il bordo inferiore di una traccia      altezza traccia (Maiusc: tutte)\n"
                   "  Doppio clic sul nome della traccia              rinomina\n"
                   "  Clic sul righello                               sposta la testina\n"
                   "  Maiusc + trascina sul righello                  regione di loop\n"
                   "  Doppio clic sul righello                        elimina la regione di loop\n"
                   "  Ctrl + rotella / pinch                          zoom orizzontale\n"
                   "  Alt + rotella                                   altezza delle tracce\n"
                   "  Clic destro su clip, traccia, marker            menu contestuale\n");
    return text;
}

void MainDialogs::showQuickHelp()
{
    // The window isn't watched, so the text is built anew at every call with the keys of that
    // moment.
    auto editor = std::make_unique<juce::TextEditor>();
    editor->setMultiLine (true, true);
    editor->setReadOnly (true);
    editor->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    editor->setColour (juce::TextEditor::backgroundColourId, theme::colourTable.bg);
    editor->setText (quickHelpText (commands), false);
    // Puts the caret at the top, so the help opens on its first lines.
    editor->setCaretPosition (0);
    editor->setSize (700, 640);

    // Resizable from the launch: making a launched dialog resizable gives it a new peer,
    // which ends its modal state and so deletes it before it is ever shown.
    if (auto* window = dialogs::launchWindow (std::move (editor), TRANS ("Guida rapida e scorciatoie"), &mainWindow, true, true))
        window->setBackgroundColour (theme::colourTable.bg);
}

//==============================================================================
void MainDialogs::handleTermsAnswer (bool accepted)
{
    // Ends the dialog before the answer is acted on, whichever answer it was. The pointer is null
    // here if the user already closed the window.
    if (auto* dialog = terms.getComponent())
        dialog->exitModalState (0);

    if (! accepted)
    {
        if (quit != nullptr)
            quit();
        return;
    }

    // Reading the terms again after an earlier acceptance stops here, with nothing to store.
    if (isEulaAccepted())
        return;
    setEulaAccepted();
    runStartupGate();
}

void MainDialogs::showEulaDialog (bool mustAccept)
{
    if (bringToFront (terms))
        return;

    // Shared by the panel's callback and the modal callback below, which both may outlive this
    // call; it tells a real answer from a window that was simply closed.
    auto answered = std::make_shared<bool> (false);
    auto panel = std::make_unique<license::EulaPanel> (mustAccept, [weak = Weak (this), answered] (bool accepted) {
        *answered = true;
        // Handling the answer ends the dialog that owns the panel, so it waits until the panel's
        // own callback has returned. The flag is set before this, not in the posted message, so
        // that a window closing in between isn't taken for a refusal.
        juce::MessageManager::callAsync ([weak, accepted] {
            if (weak != nullptr)
                weak->handleTermsAnswer (accepted);
        });
    }, juce::String());

    auto* dialog = dialogs::launchWindow (std::move (panel), TRANS ("Condizioni d'uso"), &mainWindow, ! mustAccept, true);
    terms = dialog;

    // Closing the window without an answer cannot leave the program in use unaccepted:
    // it counts as "Non accetto".
    if (mustAccept && dialog != nullptr)
        juce::ModalComponentManager::getInstance()->attachCallback (dialog, juce::ModalCallbackFunction::create ([weak = Weak (this), answered] (int) {
            // Also runs after a normal answer, because handleTermsAnswer ends the modal state.
            // Then the flag is already true and nothing more happens. The callback can be attached
            // only after the launch, since the manager accepts it just for a component that is
            // modal already.
            if (weak != nullptr && ! *answered)
                weak->handleTermsAnswer (false);
        }));
}

void MainDialogs::runStartupGate()
{
    if (! isEulaAccepted())
        showEulaDialog (true);
}

void MainDialogs::showNoticesDialog()
{
    // The panel's callback has to exist before the window does, so it captures this empty holder,
    // which is filled after the launch.
    auto holder = std::make_shared<SafeDialog>();
    auto panel = std::make_unique<license::EulaPanel> (false, [holder] (bool) {
        // Closing is posted because it deletes the panel whose callback is still running. If the
        // window has gone by then, the pointer is null and nothing is done.
        juce::MessageManager::callAsync ([holder] {
            if (auto* dialog = holder->getComponent())
                dialog->exitModalState (0);
        });
    }, thirdPartyNotices());
    panel->setSize (760, 560);

    *holder = dialogs::launchWindow (std::move (panel), TRANS ("Licenze di terze parti"), &mainWindow, true, true);
}

} // namespace vesk
