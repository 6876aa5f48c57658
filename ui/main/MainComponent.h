#pragma once

#include "engine/AudioEngine.h"
#include "ui/export/BatchExport.h"
#include "ui/look/IconButton.h"
#include "ui/main/AdrWindow.h"
#include "ui/main/BoothWindow.h"
#include "ui/main/CueOverlayValues.h"
#include "ui/main/EditBar.h"
#include "ui/main/RecoveryFiles.h"
#include "ui/main/ToolbarLayout.h"
#include "ui/main/TransportStrip.h"
#include "ui/main/VideoWindow.h"
#include "ui/mixer/LevelMeter.h"
#include "ui/timeline/TimelineView.h"
#include "ui/video/VideoViewer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

class AdrPanel;
class MixerView;
class InsertWindows;
class PluginHost;
class Project;

/** The content of the main window and the owner of everything it shows and runs: the
    audio engine, the plug-in host, the project, the toolbar band with the time-code
    display, the transport strip (below or above the content, at the top, or floating),
    the status bar and the job overlay.

    Members are declared in the order they are built; the destructor tears down in the
    order the engine and the project need and then lets them go in reverse. Message
    thread only; nothing of it runs on the audio thread. */
class MainComponent : public juce::Component,
                      public juce::ChangeListener,
                      public juce::ApplicationCommandTarget,
                      public juce::MenuBarModel,
                      private juce::Timer
{
public:
    /** A component built for an off-screen snapshot never touches the recovery files:
        it neither offers nor writes a copy and deletes nothing at its end. */
    explicit MainComponent (bool forSnapshot = false);
    ~MainComponent() override;

    //==============================================================================
    const bool snapshotOnly;
    std::function<void (const juce::String&)> onTitleChanged;
    juce::ApplicationCommandManager commandManager;
    bool wasPlaying = false;
    juce::AudioFormatManager formatManager;
    AudioEngine engine;
    std::unique_ptr<PluginHost> pluginHost;
    std::unique_ptr<InsertWindows> insertWindows;   // the inserts' editor windows and add-effect dialog
    std::unique_ptr<Project> project;
    std::unique_ptr<TimelineView> timeline;
    std::unique_ptr<EditBar> editBar;
    std::unique_ptr<MixerView> mixer;   // under the timeline, with its splitter (MainMixer.cpp)
    VideoViewer viewer;
    LevelMeter inputMeter;   // the audio input's level, plain look, fed by the timer

    theme::IconButton homeButton, playButton, pauseButton, stopButton, recordButton;
    juce::int64 stallWatchPosition = -1;
    int stallTicks = 0;
    juce::int64 playStart = 0;
    bool returnToStart = true;
    bool playStartValid = false;
    bool paused = false;
    juce::TextButton loopButton { "LOOP" }, monitorButton { "MON" }, preRollButton { "PRE" };
    juce::TextButton addTrackButton;
    juce::TextButton videoButton { "VIDEO" };
    juce::TextButton quitButton;

    juce::Rectangle<int> displayRect, statusBarRect, timecodeCaptionRect, markerCaptionRect, markerCountRect;
    juce::TextEditor timecodeEntry, markerEntry;
    juce::TextButton prevMarkerButton, nextMarkerButton, stripMenuButton;
    TransportStrip transportStrip;
    std::unique_ptr<BoothWindow> stripWindow;
    int stripPos = 0;

    std::vector<juce::Rectangle<int>> groupRects;
    juce::Rectangle<int> resourceMonitorRect;
    bool videoShown = true;
    std::shared_ptr<VideoAsset> shownVideo;
    std::unique_ptr<VideoWindow> videoWindow;

    /** The toolbar's controls by slot; a slot stays empty until its control exists. */
    std::array<juce::Component*, ToolbarLayout::numSlots> toolbarControls {};

    juce::int64 lastShownPosition = -1;
    int lastProgressPercent = -1;
    std::array<int, 3> tickCounters {};   // status bar ticks, autosave ticks, autosave steps

    std::array<bool, 2> bufferAdviceGiven {};   // after a plug-in was inserted, for playback trouble
    struct TroubleWatch
    {
        int ticks = 0;
        int lastXruns = -1;
        int streak = 0;
    };
    TroubleWatch troubleWatch;

    int recordingCueId = 0;
    juce::int64 stopPoint = 0;
    juce::int64 auditionEnd = 0;

    /** The cue overlay last worked out for the picture, and its values joined as one text. */
    CueOverlayValues cueOverlay;
    juce::String overlaySignature;

    /** The open audio settings dialog: it works on the engine's device manager, so it
        goes before the engine does. */
    juce::Component::SafePointer<juce::DialogWindow> audioSettingsDialog;
    /** The open preference dialogs (MainSettings.cpp), which work on the engine, the project
        and the commands: closed before those go. */
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog, sessionSettingsDialog, keyEditorDialog;

    juce::TooltipWindow tooltipWindow { this, 450 };
    std::unique_ptr<juce::FileChooser> chooser;

    /** The actions of dynamic menu items; an item's id is 100000 plus its index here. */
    std::vector<std::function<void()>> menuCallbacks;
    /** The language codes of the "Lingua / Language" items, refilled with the "Aiuto" menu. */
    std::vector<juce::String> menuLanguages;
    int layoutPreset = 1;
    bool fitHeightsPending = true;   // fit the track heights once the timeline is tall enough

    std::unique_ptr<AdrWindow> adrWindow;
    AdrPanel* adrPanel = nullptr;   // the panel inside adrWindow, not owned

    // The booth's tool windows (MainBooth.cpp), null while closed.
    std::unique_ptr<BoothWindow> scriptWindow, directorWindow, cueWindow;
    std::unique_ptr<BoothWindow> themeEditorWindow;   // the theme colour editor (MainThemes.cpp)

    std::unique_ptr<juce::DocumentWindow> notesWindow;   // the session notes, null while closed
    /** The recovery files as this instance last wrote them or took them over from an
        ended one; its clean exit deletes only those still unchanged. */
    FileStamp autosaveWritten, autosaveInfoWritten;
    /** The open terms-of-use dialog, null when none is open. */
    juce::Component::SafePointer<juce::DialogWindow> termsDialog;

    juce::TextButton exportButton;
    juce::TextButton importButton;

    // The mixer's toolbar button, its splitter and its height (MainMixer.cpp)
    juce::TextButton mixerButton { "MIXER" };
    PanelResizer panelResizer;
    bool mixerShown = true;
    int mixerHeight = 420;
    bool mixerUserSized = false;
    int dragStartMixerHeight = 0;
    std::unique_ptr<ExportJob> exportJob;             // the running export, until its result is shown
    std::unique_ptr<BatchExportJob> batchExportJob;   // the running batch, until its summary is shown
    bool deliveryExported = false;                    // a delivery package was exported

    //==============================================================================
    struct LayoutPreset
    {
        const char* id;
        const char* label;
        int trackHeaderWidth;
        int mixerStripWidth;
        int trackHeight;
        double scale;
    };
    static const std::array<LayoutPreset, 3> layoutPresets;

    static constexpr int stripContentWidth = 684;
    static constexpr int stripHeight = 32;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Lays out everything below the toolbar; called whenever what is shown changes. */
    void layoutContent();
    void layoutTransportStrip();
    void paintTransportStrip (juce::Graphics& g);

    /** Refreshes the time-code and marker fields (unless being typed in) from the play
        position; repaints the strip when asked. */
    void updateTransportFields (bool repaintStrip);
    void timecodeEntered();
    void markerNumberEntered();

    /** The positions of all markers and cycles of the session, ascending. */
    std::vector<juce::int64> markerPositions() const;

    /** "di " and the number of markers, or "nessuno". */
    juce::String markerCountCaption() const;

    /** 0 below the content, 1 above the mixer, 2 at the top, 3 in a floating window. */
    void setStripPos (int position);
    void stripMenu();

    void setLayout (int preset, bool applyTrackHeight);
    juce::PopupMenu buildLayoutMenu();

    void updateWindowTitle();

    /** Opens the ZEV window, or brings it to the front when it is open. */
    void showAdrWindow();

    // The ZEV window's cue actions (MainAdr.cpp)
    /** Deletes the ZEV window with its panel. */
    void closeAdrWindow();
    /** A cue over the stored loop range, else 4 s from the play position; then the window. */
    void newCue();
    /** Makes the cue current and moves the playhead to its pre-roll start. */
    void goToCue (int cueId);
    /** Plays only the clip of that take (the last one found), from 0.7 s before it. */
    void listenTake (int cueId, int take);
    /** Plays the cue's range with every take silent, from 1 s before it. */
    void listenOriginal (int cueId);
    /** Ends an audition, or ordinary playback. */
    void stopListening();

    // The ZEV exports (MainAdrExport.cpp): each asks for the file or folder first.
    void exportAdrCsv();
    void exportAdrProTools();
    void exportAdrBwf();
    /** The printable cue sheet, opened in the browser once written. */
    void exportCueSheet();
    /** Opens a written page in the system's browser; tests put their own. */
    std::function<void (const juce::File&)> openInBrowser = [] (const juce::File& file) { juce::URL (file).launchInDefaultBrowser(); };

    // Imports started from a chooser (MainImport.cpp)
    void importDialog();
    void importVideoDialog();
    void importAdrDialog();
    void importTakesDialog();
    void importTrackArchiveDialog();
    /** The video whose loading runs; empty when none. */
    juce::File pendingVideoFile;

    // Cue-list and take imports (MainAdrImport.cpp)
    /** Reads a cue list, asks how to import it and places its cues and markers; then
        offers the take files found beside it. */
    void importAdrFile (const juce::File& file);
    /** Imports the take files of folder whose names carry the number of a session cue;
        after a cue import it asks first and puts message before its report. */
    void importTakesFrom (const juce::File& folder, bool afterCueImport, const juce::String& message);

    /** Open or close the script reader, the director's mix and the actor's headphones. */
    void toggleScriptWindow();
    void toggleDirectorWindow();
    void toggleCueWindow();

    // Themes (MainThemes.cpp)
    /** The "Tema" submenu: the listed themes, the current one ticked, and "Colori del tema...". */
    juce::PopupMenu buildThemeMenu();
    /** Opens the theme colour editor, or brings the open one to the front. */
    void toggleThemeEditor();

    // Preference dialogs (MainSettings.cpp); each brings an open one to the front.
    /** The settings panel in the dialog "Impostazioni". */
    void showSettingsWindow();
    /** The session's time code and ZEV settings; "OK" writes them into the project. */
    void showSessionSettings();
    /** The keyboard shortcut editor; the changed keys are stored when it closes. */
    void showKeyEditor();
    void closeSettingsDialogs();

    /** The asynchronous warning box titled "Quillory"; returns at once. */
    static void showWarning (const juce::String& message);

    // Commands (MainCommands.cpp): the table's commands whose action exists, their state,
    // dispatch and the keyboard help.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& ids) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& invocation) override;
    /** The keyboard help: every registered command by category with its current keys, then the mouse help. */
    juce::String quickHelpText();
    void showQuickHelp();

    // The menu bar (MainMenuBar.cpp): nine menus built afresh at every opening.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemId, int menuIndex) override;
    /** Starts a new session from the template of that index, after the question about
        unsaved changes; an index outside the list does nothing. */
    void newFromTemplate (int index);

    /** Opens the session notes window, or closes it when open (MainOwnCommands.cpp). */
    void toggleSessionNotes();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The engine's report of a started device's rate: a rate other than the session's
        converts the session, the play position and the loop. */
    void deviceRateChanged (double newRate);

    /** The pending locate when there is one, else the play position. */
    juce::int64 currentPosition() const;

    //==============================================================================
    // The video pane (MainVideo.cpp)

    /** Wires the viewer's callbacks and the VIDEO button; the viewer starts hidden. */
    void setUpViewer();
    /** Creates the mixer with the engine's meter and master ring, its splitter and the MIXER button. */
    void setUpMixer();
    /** Gives the mixer and its splitter the bottom of area, or hides them. */
    void layoutMixer (juce::Rectangle<int>& area);
    /** MIXER and "Mostra mixer": shows or hides the mixer. */
    void showMixer (bool shown);

    /** Gives the docked viewer its column at the right of area, or hides it. */
    void layoutVideo (juce::Rectangle<int>& area);
    /** Hands a changed session video to the viewer (docking it when the video is gone)
        and refreshes the offset field. */
    void showSessionVideo();
    /** Moves the viewer into its own window or back. */
    void setViewerDetached (bool detach);
    /** Full screen of the detached viewer, detaching it first; nothing without a video. */
    void toggleVideoFullScreen();
    /** The main timer's picture step: the play position as session seconds, less the
        reported plug-in latency while playing. */
    void updateVideoTime();

    /** The right-hand text of the status bar. */
    juce::String statusDeviceText();

    /** LOOP from the engine's loop flag, PRE from the session's pre-roll switch. */
    void syncTransportToggles();

    //==============================================================================
    // Transport and recording
    void recordCue (int cueId);
    void startRecording();
    /** Ends the recording and hands its takes to the session; afterTakes (may be empty)
        runs once they are placed, or at once when there are none. */
    void finishRecording (std::function<void()> afterTakes = {});
    void togglePlay();
    void stop();
    void stopPlayback();
    void pauseResume();
    void toggleLoop();
    void loopFromSelection();
    void setInputMonitoring (bool on);
    void toggleArmCurrentTrack();

    /** Where new takes go, named "<session>_ADR<n>_<track>_<stamp>.wav" for a cue
        (cueNumber above 0) or "<session>_<track>_<stamp>.wav". */
    juce::File takeFile (int cueNumber, const juce::String& trackName, const juce::String& stamp) const;

    //==============================================================================
    // Audio export (MainExport.cpp)

    /** The export dialog; refused for an empty session, nothing while an export runs. */
    void exportDialog();
    /** The batch export dialog, with the same refusals. */
    void batchExportDialog();
    /** Asks for the file (mix) or folder (stems, delivery) and starts the export job. */
    void runExport (const ExportOptions& options);
    /** Asks for the batch's folder and starts the batch job with the presets' items. */
    void runBatchExport (const std::vector<int>& indexes);

    // The session's life cycle: new, open, save, quit and files named at start
    // (MainSession.cpp). A recording under way ends, its takes placed, before the
    // question about unsaved changes.

    /** Ends the program once saving is settled: the application's quit, unless a test
        puts its own. */
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); };

    void requestQuit();
    /** Runs then at once when nothing would be lost, else after "Salva" (once saved) or
        "Non salvare"; "Annulla", closing the box, a cancelled chooser or a failed save
        drop it. */
    void confirmDiscard (std::function<void()> then);
    void openDialog();
    void openFile (const juce::File& file);
    void saveCurrent();
    void saveAs();
    void newSession();
    void importFromCommandLine (const juce::StringArray& arguments);
    /** Puts the session file first in the recent list of the settings (ten at most). */
    void addRecentFile (const juce::File& file);
    /** Attaches a video to the session (nothing when that file is attached or loading),
        tells when its rate changed the time code and fits the timeline (MainImport.cpp). */
    void loadVideo (const juce::File& file);
    /** No track holds a clip or a version, and no cue, marker, video or note. */
    bool sessionIsEmpty() const;

    //==============================================================================
    // Time and clip edit dialogs, alignment to the guide (MainEditDialogs.cpp). Each
    // captures the selected ids, folder and rate when it opens.

    /** Inserts silence (false) or removes time (true) across the whole session. */
    void timeEditDialog (bool remove);
    void crossfadeDialog();
    void silenceDialog();
    /** 21 polarity, 22 reverse, 23 DC removal, 24 loudness (asks the target first). */
    void processSelected (int operation);
    /** Stretches by a percentage asked for, or each take to its cue's length. */
    void timeStretchSelected (bool fitToCue);
    /** Shifts the selected clips (or the current cue's active takes) onto the guide. */
    void alignSelectedToGuide();
    /** Warps the phrases of the same clips onto the guide's phrases. */
    void alignPhrasesSelected();
    /** The error callback of a render: shows a non-empty text while this exists. */
    std::function<void (juce::String)> renderCallback();
    // Crash recovery and autosave (MainRecovery.cpp)

    /** Marks this instance as running and, when an earlier run ended without a clean exit
        and left a copy, asks whether to restore it. Called once by the constructor. */
    void checkRecovery();
    /** Copies a modified session to the recovery folder with the path of its file, unless
        a project job is pending or a recording runs. The main timer calls it every 3600 ticks. */
    void autosave();
    /** Loads the copy as a modified session carrying the file it was copied from. */
    void restoreAutosave();
    /** The clean exit's share of the recovery files: this instance's mark, and the copy and
        note as this instance left them. */
    void clearRecoveryFiles();

    // Terms of use and notices (MainTerms.cpp)

    /** The terms dialog; with mustAccept "Non accetto" or closing the window quits. An open
        terms dialog is brought to the front instead. */
    void showEulaDialog (bool mustAccept);
    /** Shows the terms to accept until they are accepted. */
    void runStartupGate();
    /** A further notices dialog at every call. */
    void showNoticesDialog();

    //==============================================================================
    // The 30 Hz poll of the engine
    void timerCallback() override;

    void updateCueOverlay();
    int cueAtPlayhead() const;

    /** The one-time advice to raise the buffer size (kind 1 for playback trouble, 0 after
        an external plug-in was inserted). */
    void adviseBuffer (bool playbackTrouble);
    void showAudioSettings();

private:
    void createControls();
    void registerCommands();
    void openAudioDevice();
    void createModel();
    void createTimeline();
    void createEditBar();
    void connectEditDialogs();
    std::vector<juce::int64> clipsToAlign();
    void readSettings();
    void setUpEntries();
    void setUpStrip();
    void setUpToolbarButtons();
    void setUpExportButton();
    void setUpImportButton();
    void startAudition (juce::int64 clipId, juce::int64 from, juce::int64 to);
    void showExportResult (const ExportResult& result, bool delivery);
    void setUpTransportButtons();
    void setUpQuitButton();
    void openSessionFile (const juce::File& file);
    void saveUnder (const juce::File& chosen, std::function<void (const juce::File&)> saved);
    void endAudition();
    void placeBeeps (const std::vector<juce::int64>& positions);
    void showVideoPane();

    void paintDisplay (juce::Graphics& g);
    void paintStatusBar (juce::Graphics& g);
    void entryFailed (juce::TextEditor& entry);
    void returnFocus();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace vesk
