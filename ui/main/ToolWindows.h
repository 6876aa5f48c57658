#pragma once

#include "ui/adr/AdrPanel.h"
#include "ui/main/AdrWindow.h"
#include "ui/main/BoothWindow.h"
#include "ui/main/InfoLineWindow.h"
#include "ui/main/ToolWindow.h"

namespace vesk
{

class AudioEngine;
class MainUi;
class Project;

/** The floating tool windows that the main window's commands open: the script reader,
    the director's headphone mix, the actor's headphones, the theme colour editor, the
    session notes, the clip info line, the sample editor and the ZEV window with its panel. Each toggle opens its window, or
    closes it when open (the theme editor comes to the front instead); closing one by its
    close button deletes it on a posted message. Message thread. */
class ToolWindows
{
public:
    /** The windows are centred on mainWindow; the key mappings of commands reach them,
        and every opening and closing refreshes the commands' ticks. */
    ToolWindows (Project& project, AudioEngine& engine, juce::Component& mainWindow, juce::ApplicationCommandManager& commands);
    ~ToolWindows();

    void toggleScriptWindow();
    void toggleDirectorWindow();
    void toggleCueWindow();
    /** Opens the theme colour editor, or brings the open one to the front. */
    void toggleThemeEditor();
    /** Opens the session notes, or closes them; their close button keeps the notes first. */
    void toggleSessionNotes();
    /** Opens the clip info line on the project, or closes it. */
    void toggleInfoLine();
    /** Opens the media pool, or closes it: converted and unused files in the session's
        "Registrazioni" media folder, the relink and the messages through ui. */
    void togglePoolWindow (MainUi& ui);
    /** Opens the sample editor on the clip, replacing an open one; refuses (through
        message, which also gets the editor's messages) a clip whose audio is missing.
        loopChanged runs each time the editor's audition has set the engine's loop. */
    void openSampleEditor (juce::int64 clipId, std::function<void (const juce::String&)> message,
                           std::function<void()> loopChanged = {});

    /** Opens the ZEV window on a new panel with these actions, or brings the open one to
        the front. */
    void showAdrWindow (AdrPanel::Actions actions);
    /** Deletes the ZEV window with its panel. */
    void closeAdrWindow();
    /** The panel inside the ZEV window, null while it is closed. */
    AdrPanel* adrPanel() const noexcept { return panel; }

    /** The main window's teardown: the ZEV window, the notes, the script reader, the
        director's mix, the actor's headphones, the theme editor, the info line, the pool,
        the sample editor. */
    void closeAll();

    ToolWindow<BoothWindow> script, director, cue, themeEditor, notes, pool;
    ToolWindow<BoothWindow> sampleEditor;
    ToolWindow<AdrWindow> adr;
    ToolWindow<InfoLineWindow> infoLine;

private:
    /** A new booth window titled title in slot, hidden and empty. */
    BoothWindow& open (ToolWindow<BoothWindow>& slot, const juce::String& title);
    void showCentred (juce::DocumentWindow& window, int width, int height);

    Project& project;
    AudioEngine& engine;
    juce::Component& mainWindow;
    juce::ApplicationCommandManager& commands;
    AdrPanel* panel = nullptr;   // inside the ZEV window, not owned

    JUCE_DECLARE_NON_COPYABLE (ToolWindows)
};

} // namespace vesk
