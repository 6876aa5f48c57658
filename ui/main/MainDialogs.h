#pragma once

#include "ui/dialogs/SettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

class AudioEngine;
class Project;

/** The dialogs of the main window: the settings panel, the session settings, the keyboard
    shortcut editor, the audio settings, the keyboard help, the terms of use (which must be
    accepted before the program is used) and the third-party notices. Each preference
    dialog brings an open one to the front instead of opening twice. Message thread. */
class MainDialogs
{
public:
    /** settingsActions are the settings panel's (its session settings and key editor
        actions are filled in here); sessionSettingsApplied runs after "OK" of the session
        settings wrote them into the project; quit ends the program when the terms are
        declined. */
    MainDialogs (Project& project, AudioEngine& engine, juce::Component& mainWindow, juce::ApplicationCommandManager& commands,
                 SettingsPanel::Actions settingsActions, std::function<void()> sessionSettingsApplied, std::function<void()> quit);
    ~MainDialogs();

    /** The settings panel in the dialog "Impostazioni". */
    void showSettingsWindow();
    /** A settings panel bound to the main window, as the dialog shows it. */
    std::unique_ptr<SettingsPanel> makeSettingsPanel();
    /** The session's time code and ZEV settings; "OK" writes them into the project. */
    void showSessionSettings();
    /** The keyboard shortcut editor; the changed keys are stored when it closes. */
    void showKeyEditor();
    /** The audio device selector on the engine's device manager. */
    void showAudioSettings();
    /** Closes the open preference dialogs, which work on the engine, the project and the
        commands (the last opened first). */
    void closeSettingsDialogs();
    /** Closes the audio settings: they work on the engine's device manager. */
    void closeAudioSettings();

    /** The keyboard help: every registered command by category with its current keys,
        then the mouse help. */
    static juce::String quickHelpText (juce::ApplicationCommandManager& commands);
    void showQuickHelp();

    /** The terms dialog; with mustAccept "Non accetto" or closing the window quits. An open
        terms dialog is brought to the front instead. */
    void showEulaDialog (bool mustAccept);
    /** Shows the terms to accept until they are accepted. */
    void runStartupGate();
    /** A further notices dialog at every call. */
    void showNoticesDialog();

    /** The open dialogs, null while closed. */
    juce::DialogWindow* settingsDialog() const { return settings.getComponent(); }
    juce::DialogWindow* sessionSettingsDialog() const { return sessionSettings.getComponent(); }
    juce::DialogWindow* keyEditorDialog() const { return keyEditor.getComponent(); }
    juce::DialogWindow* audioSettingsDialog() const { return audioSettings.getComponent(); }
    juce::DialogWindow* termsDialog() const { return terms.getComponent(); }

private:
    void handleTermsAnswer (bool accepted);

    Project& project;
    AudioEngine& engine;
    juce::Component& mainWindow;
    juce::ApplicationCommandManager& commands;
    SettingsPanel::Actions settingsActions;
    std::function<void()> sessionSettingsApplied, quit;

    juce::Component::SafePointer<juce::DialogWindow> audioSettings, settings, sessionSettings, keyEditor, terms;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainDialogs)
    JUCE_DECLARE_NON_COPYABLE (MainDialogs)
};

} // namespace vesk
