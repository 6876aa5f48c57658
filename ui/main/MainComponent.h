#pragma once

#include "engine/AudioEngine.h"
#include "model/ProjectLinks.h"
#include "ui/main/BoothWindow.h"
#include "ui/main/CharacterKeys.h"
#include "ui/main/CheckActions.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainTick.h"
#include "ui/main/AdrActions.h"
#include "ui/main/ClipBatchActions.h"
#include "ui/main/EditActions.h"
#include "ui/main/ExportActions.h"
#include "ui/main/ImportActions.h"
#include "ui/main/MainDialogs.h"
#include "ui/main/MainMenus.h"
#include "ui/main/MainToolbar.h"
#include "ui/main/MainUi.h"
#include "ui/main/ManualCommands.h"
#include "ui/main/MidiWindows.h"
#include "ui/main/MixerPane.h"
#include "ui/main/PackageActions.h"
#include "ui/main/PresetMenus.h"
#include "ui/main/QuietKeys.h"
#include "ui/main/RecordingController.h"
#include "ui/main/SessionLifecycle.h"
#include "ui/main/Snapshots.h"
#include "ui/main/ToolWindow.h"
#include "ui/main/ToolWindows.h"
#include "ui/main/TransportController.h"
#include "ui/main/TransportStrip.h"
#include "ui/main/VersionActions.h"
#include "ui/main/ReconformActions.h"
#include "ui/main/RelinkActions.h"
#include "ui/main/VideoCutActions.h"
#include "ui/main/ProcessingActions.h"
#include "ui/main/VideoPane.h"
#include "ui/main/EditBar.h"
#include "ui/timeline/TimelineView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

class InsertWindows;
class PluginHost;
class Project;

/** The content of the main window. It assembles, owns and lays out everything the window
    shows and runs: the audio engine, the plug-in host, the project, the rooms that do the
    work (recording, transport, the session's life cycle, the timer's tick, the ZEV,
    import, export, version, edit, video-cut and clip-batch actions, each a plain class on the project,
    the engine and this window's MainUi), the toolbar band, the timeline, the edit bar, the mixer, the
    picture, the transport strip (below or above the mixer, at the top, or floating), the
    tool windows, the dialogs, the menus, the status bar and the job overlay.

    Members are declared in the order they are built; the destructor tears down in the
    order the engine and the project need and then lets them go in reverse. The methods
    named for the main window forward to the part that does the work. Message thread
    only; nothing of it runs on the audio thread. */
class MainComponent : public juce::Component,
                      public juce::ChangeListener,
                      public juce::ApplicationCommandTarget,
                      public juce::MenuBarModel,
                      private juce::Timer,
                      private MainUi,
                      private MainTick::Display,
                      private SessionListener
{
public:
    /** A component built for an off-screen snapshot never touches the recovery files:
        it neither offers nor writes a copy and deletes nothing at its end. */
    explicit MainComponent (bool forSnapshot = false);
    ~MainComponent() override;

    /** The window that holds this component renames itself through titleChanged. */
    void setTitleListener (std::function<void (const juce::String&)> titleChanged);
    void updateWindowTitle();

    //==============================================================================
    // The parts it owns
    Project& getProject() const noexcept { return *project; }
    AudioEngine& getEngine() noexcept { return engine; }
    PluginHost& getPluginHost() const noexcept { return *pluginHost; }
    InsertWindows& getInsertWindows() const noexcept { return *insertWindows; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    RecordingController& getRecording() const noexcept { return *recording; }
    TransportController& getTransport() const noexcept { return *transport; }
    SessionLifecycle& getSession() const noexcept { return *session; }
    MainTick& getTick() const noexcept { return *tick; }
    AdrActions& getAdr() const noexcept { return *adr; }
    ImportActions& getImports() const noexcept { return *imports; }
    ExportActions& getExports() const noexcept { return *exports; }
    PackageActions& getPackages() const noexcept { return *packages; }
    VersionActions& getVersions() const noexcept { return *versions; }
    ReconformActions& getReconform() const noexcept { return *reconforms; }
    CheckActions& getChecks() const noexcept { return *checks; }
    EditActions& getEdits() const noexcept { return *edits; }
    VideoCutActions& getVideoCuts() const noexcept { return *videoCuts; }
    ProcessingActions& getProcessing() const noexcept { return *processing; }
    RelinkActions& getRelink() const noexcept { return *relinks; }
    ClipBatchActions& getClipBatch() const noexcept { return *clipBatch; }
    TimelineView& getTimeline() const noexcept { return *timeline; }
    EditBar& getEditBar() const noexcept { return *editBar; }
    MixerPane& getMixerPane() noexcept { return mixerPane; }
    VideoPane& getVideoPane() const noexcept { return *video; }
    MainToolbar& getToolbar() noexcept { return toolbar; }
    TransportStrip& getStrip() const noexcept { return *strip; }
    BoothWindow* getStripWindow() const noexcept { return stripWindow.get(); }
    ToolWindows& getToolWindows() const noexcept { return *toolWindows; }
    MidiWindows& getMidiWindows() const noexcept { return *midiWindows; }
    MainDialogs& getDialogs() const noexcept { return *dialogs; }
    MainMenus& getMenus() const noexcept { return *menus; }
    PresetMenus& getPresetMenus() const noexcept { return *presetMenus; }
    ManualCommands& getManual() noexcept { return manual; }

    juce::Rectangle<int> getStatusBarArea() const noexcept { return statusBarRect; }
    int getStripPos() const noexcept { return stripPos; }
    int getLayoutPreset() const noexcept { return layoutPreset; }
    /** The state the command rules read, as it is now. */
    commands::Status commandStatus() const;

    //==============================================================================
    // The window's own work
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** Lays out everything below the toolbar; called whenever what is shown changes. */
    void layoutContent();
    /** 0 below the mixer, 1 above the mixer, 2 at the top, 3 in a floating window. */
    void setStripPos (int position);
    void stripMenu();
    /** One of the three layouts; applyTrackHeight gives every track its height. */
    void setLayout (int preset, bool applyTrackHeight);
    /** LOOP from the engine's loop flag, PRE from the session's pre-roll switch. */
    void syncTransportToggles();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The engine's report of a started device's rate: a rate other than the session's
        converts the session, the play position and the loop. */
    void deviceRateChanged (double newRate);

    // SessionListener: what the project publishes goes to the engine; a loaded session's
    // inserts are restored by the plug-in host.
    void sessionPublished (std::shared_ptr<const Session> published) override;
    void sessionLoaded (const Session& loaded) override;
    /** Opens the ZEV window, or brings it to the front when it is open. */
    void showAdrWindow() override;
    void closeAdrWindow();

    // Commands and menus (the command table holds every command's action and rule)
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& invocation) override;
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    /** The 30 Hz poll of the engine: one MainTick step. */
    void timerCallback() override;

    /** The asynchronous warning box titled "Quillory"; returns at once. */
    static void showWarning (const juce::String& message);

    //==============================================================================
    // The methods named for the main window, forwarded to the part that does the work
    void togglePlay() { transport->togglePlay(); }
    void stop() { transport->stop(); }
    void pauseResume() { transport->pauseResume(); }
    void toggleLoop() { transport->toggleLoop(); }
    void loopFromSelection() { transport->loopFromSelection(); }
    void recordCue (int cueId) { recording->recordCue (cueId); }
    void startRecording() { recording->startRecording(); }
    void finishRecording (std::function<void()> afterTakes = {}) { recording->finishRecording (std::move (afterTakes)); }
    /** Finishes the running recording, else starts a free one. */
    void toggleRecording();
    void toggleArmCurrentTrack() { recording->toggleArmCurrentTrack(); }
    void setInputMonitoring (bool on) { recording->setInputMonitoring (on); }
    void newCue() { adr->newCue(); }
    void goToCue (int cueId) { adr->goToCue (cueId); }
    void listenTake (int cueId, int take) { transport->listenTake (cueId, take); }
    void listenOriginal (int cueId) { transport->listenOriginal (cueId); }
    void stopListening() { transport->stopListening(); }
    void updateCueOverlay() { video->updateCueOverlay (recording->recordingCue()); }
    void adviseBuffer (bool playbackTrouble) { if (tick != nullptr) tick->adviseBuffer (playbackTrouble); }
    void requestQuit() { session->requestQuit(); }
    void confirmDiscard (std::function<void()> then) { session->confirmDiscard (std::move (then)); }
    void newSession() { session->newSession(); }
    void newFromTemplate (int index) { session->newFromTemplate (index); }
    void openDialog() { session->openDialog(); }
    void openFile (const juce::File& file) { session->openFile (file); }
    void saveCurrent() { session->saveCurrent(); }
    void saveAs() { session->saveAs(); }
    void addRecentFile (const juce::File& file) { SessionLifecycle::addRecentFile (file); }
    void checkRecovery() { session->checkRecovery(); }
    void autosave() { session->autosave(); }
    void importDialog() { imports->importDialog(); }
    void importVideoDialog() { imports->importVideoDialog(); }
    void importAdrDialog() { imports->importAdrDialog(); }
    void importTakesDialog() { imports->importTakesDialog(); }
    void importTrackArchiveDialog() { imports->importTrackArchiveDialog(); }
    void importFromCommandLine (const juce::StringArray& arguments) { imports->importFromCommandLine (arguments); }
    void importAdrFile (const juce::File& file) { adr->importAdrFile (file); }
    void importTakesFrom (const juce::File& folder, bool afterCueImport, const juce::String& message) { adr->importTakesFrom (folder, afterCueImport, message); }
    void loadVideo (const juce::File& file) { imports->loadVideo (file); }
    void exportDialog() { exports->exportDialog(); }
    void batchExportDialog() { exports->batchExportDialog(); }
    void runExport (const ExportOptions& options) { exports->runExport (options); }
    void exportSelectedClips() { exports->exportSelectedClips(); }
    void exportOriginalFiles() { exports->exportOriginalFiles(); }
    void exportVideoDialog() { exports->exportVideoDialog(); }
    void exportMarkersCsv() { packages->exportMarkersCsv(); }
    void exportPackageDialog (bool tracksOnly) { packages->exportPackageDialog (tracksOnly); }
    void collectMedia() { packages->collectMedia(); }
    void saveVersionDialog() { versions->saveVersionDialog(); }
    void versionsDialog() { versions->versionsDialog(); }
    juce::String reconform (const juce::File& oldEdl, const juce::File& newEdl, bool addMarkers, bool saveFirst, bool apply) { return reconforms->reconform (oldEdl, newEdl, addMarkers, saveFirst, apply); }
    void reconformDialog() { reconforms->reconformDialog(); }
    void checkSessionDialog() { checks->checkSessionDialog(); }
    void workflowDialog() { checks->workflowDialog(); }
    bool sessionChecked() const noexcept { return checks->wasSessionChecked(); }
    bool deliveryExported() const noexcept { return exports->deliveryWasExported(); }
    void exportAdrCsv() { adr->exportAdrCsv(); }
    void exportAdrProTools() { adr->exportAdrProTools(); }
    void exportAdrBwf() { adr->exportAdrBwf(); }
    void exportCueSheet() { adr->exportCueSheet(); }
    void timeEditDialog (bool remove) { edits->timeEditDialog (remove); }
    void crossfadeDialog() { edits->crossfadeDialog(); }
    void silenceDialog() { edits->silenceDialog(); }
    void processSelected (int operation) { edits->processSelected (operation); }
    void timeStretchSelected (bool fitToCue) { edits->timeStretchSelected (fitToCue); }
    void joinSelected() { edits->joinSelected(); }
    void freezeTracks (const std::vector<int>& trackIds) { edits->freezeTracks (trackIds); }
    void alignSelectedToGuide() { edits->alignSelectedToGuide(); }
    void alignPhrasesSelected() { edits->alignPhrasesSelected(); }
    void detectVideoCuts() { videoCuts->detectVideoCuts(); }
    void autoDuckDialog() { processing->autoDuckDialog(); }
    void levelTrackDialog (std::vector<int> trackIds) { processing->levelTrackDialog (std::move (trackIds)); }
    void splitVoicesDialog() { processing->splitVoicesDialog(); }
    void separateStemsDialog() { processing->separateStemsDialog(); }
    void relinkMedia() override { relinks->relinkMedia(); }
    void startRelinkJob (const juce::File& folder) { relinks->startRelinkJob (folder); }
    void onRelinkDone (relink::Result result) { relinks->onRelinkDone (std::move (result)); }
    void applyRelinkResult (const relink::Result& result) { relinks->applyRelinkResult (result); }
    void logicalEditorDialog() { clipBatch->logicalEditorDialog(); }
    void batchRenameDialog() { clipBatch->batchRenameDialog(); }
    void sliceHitsDialog() { clipBatch->sliceHitsDialog(); }
    void toggleScriptWindow() { toolWindows->toggleScriptWindow(); }
    void toggleDirectorWindow() { toolWindows->toggleDirectorWindow(); }
    void toggleCueWindow() { toolWindows->toggleCueWindow(); }
    void toggleThemeEditor() { toolWindows->toggleThemeEditor(); }
    void toggleSessionNotes() { toolWindows->toggleSessionNotes(); }
    void toggleInfoLine() { toolWindows->toggleInfoLine(); }
    void togglePoolWindow() { toolWindows->togglePoolWindow (*this); }
    void openSampleEditor (juce::int64 clipId)
    {
        toolWindows->openSampleEditor (clipId, showWarning, [this] { syncTransportToggles(); });
    }
    void toggleMtcWindow() { midiWindows->toggleMtcWindow(); }
    void toggleSurfaceWindow() { midiWindows->toggleSurfaceWindow(); }
    /** Makes the control surface when there is none, its buttons driving this window. */
    void ensureSurface() { midiWindows->ensureSurface(); }
    void setViewerDetached (bool detach) { video->setDetached (detach); }
    void toggleVideoFullScreen() { video->toggleFullScreen(); }
    void showMixer (bool shown) { mixerPane.show (shown); }
    void updateTransportFields (bool repaintStrip) { strip->updateFields (repaintStrip); }
    void showSettingsWindow() { dialogs->showSettingsWindow(); }
    void showSessionSettings() { dialogs->showSessionSettings(); }
    void showKeyEditor() { dialogs->showKeyEditor(); }
    void showAudioSettings() { dialogs->showAudioSettings(); }
    void showQuickHelp() { dialogs->showQuickHelp(); }
    void showEulaDialog (bool mustAccept) { dialogs->showEulaDialog (mustAccept); }
    void runStartupGate() { dialogs->runStartupGate(); }
    void showNoticesDialog() { dialogs->showNoticesDialog(); }
    /** The user manual in the interface language, or in the other one. */
    void showUserManual (bool otherLanguage) { manual.open (otherLanguage); }
    juce::PopupMenu buildThemeMenu() { return menus->buildThemeMenu(); }
    juce::PopupMenu buildLayoutMenu() { return menus->buildLayoutMenu(); }
    juce::PopupMenu buildViewMenu() { return presetMenus->buildViewMenu(); }
    juce::PopupMenu buildSnapshotMenu() { return presetMenus->buildSnapshotMenu(); }
    juce::PopupMenu buildPresetMenu() { return presetMenus->buildPresetMenu(); }
    void askName (const juce::String& title, const juce::String& initialName, std::function<void (const juce::String&)> then)
    {
        presetMenus->askName (title, initialName, std::move (then));
    }
    bool snapshotSettings (const juce::File& folder) { return Snapshots::settings (*this, folder); }
    bool snapshotMain (const juce::File& folder) { return Snapshots::mainSeries (*this, folder); }
    void snapshotDemo (const juce::File& folder, const juce::File& takesFolder, const juce::File& cueList)
    {
        Snapshots::demo (*this, folder, takesFolder, cueList);
    }
    void snapshotWindows (const juce::File& folder) { Snapshots::windows (*this, folder); }
    bool dumpUiTexts (const juce::File& file) { return Snapshots::dumpTexts (*this, file); }

private:
    friend class Snapshots;   // places the strip for its pictures without storing the place

    // The constructor's steps
    void openAudioDevice();
    void createModel();
    void createRooms();
    void createTimeline();
    void createEditBar();
    void createControls();
    void readSettings();
    void setUpStrip();
    void setUpButtons();
    void createWindows();
    void openSavedSurface();
    surface::Callbacks surfaceCallbacks();
    void registerCommands();

    void floatStrip();
    void returnFocus();
    /** The folder of the session's file; an empty file while the session has none. */
    juce::File sessionFolder() const;

    // MainUi: the rooms' dialogs centre on this window, and what they change in it
    juce::Component* window() override { return this; }
    void recordingChanged() override;
    void showVideoPane() override;
    void showCountdown (double cueSeconds, int beeps) override;
    void transportTogglesChanged() override { syncTransportToggles(); }
    void auditionChanged() override;
    void resetPeakHolds() override;
    void revealRange (juce::int64 start, juce::int64 end) override;
    void repaintTimeline() override;
    void zoomToFit() override;
    void sessionReplaced() override;
    void cueOverlayChanged() override;

    // MainTick::Display: what a tick shows here
    void showPosition() override;
    void showTimecodeFormat() override;
    void endFieldTyping() override;
    void showPicture() override;
    void showCueOverlay() override;
    void showInputLevels (float left, float right) override;
    void showTransport (bool recording, bool playing, bool paused) override;
    void showJobProgress() override;
    void showStatusBar() override;

    //==============================================================================
    const bool snapshotOnly;
    std::function<void (const juce::String&)> onTitleChanged;
    juce::ApplicationCommandManager commandManager;
    CharacterKeys characterKeys { commandManager };
    QuietKeys quietKeys { commandManager };
    juce::AudioFormatManager formatManager;
    AudioEngine engine;
    std::unique_ptr<PluginHost> pluginHost;
    std::unique_ptr<InsertWindows> insertWindows;   // the inserts' editor windows and add-effect dialog
    std::unique_ptr<Project> project;

    std::unique_ptr<RecordingController> recording;
    std::unique_ptr<TransportController> transport;
    std::unique_ptr<SessionLifecycle> session;
    std::unique_ptr<AdrActions> adr;
    std::unique_ptr<ImportActions> imports;
    std::unique_ptr<ExportActions> exports;
    std::unique_ptr<PackageActions> packages;
    std::unique_ptr<VersionActions> versions;
    std::unique_ptr<ReconformActions> reconforms;
    std::unique_ptr<CheckActions> checks;
    std::unique_ptr<EditActions> edits;
    std::unique_ptr<VideoCutActions> videoCuts;
    std::unique_ptr<ProcessingActions> processing;
    std::unique_ptr<RelinkActions> relinks;
    std::unique_ptr<ClipBatchActions> clipBatch;
    std::unique_ptr<MainTick> tick;

    std::unique_ptr<TimelineView> timeline;
    std::unique_ptr<EditBar> editBar;
    MixerPane mixerPane;
    std::unique_ptr<VideoPane> video;
    MainToolbar toolbar { [this] { return sessionFolder(); } };
    std::unique_ptr<TransportStrip> strip;
    ToolWindow<BoothWindow> stripWindow;
    int stripPos = 0;
    juce::Rectangle<int> statusBarRect;
    int layoutPreset = 1;
    bool fitHeightsPending = true;   // fit the track heights once the timeline is tall enough

    std::unique_ptr<ToolWindows> toolWindows;
    std::unique_ptr<MidiWindows> midiWindows;
    std::unique_ptr<MainDialogs> dialogs;
    std::unique_ptr<MainMenus> menus;
    std::unique_ptr<PresetMenus> presetMenus;   // the view preset, snapshot and track preset submenus
    juce::TooltipWindow tooltipWindow { this, 450 };
    ManualCommands manual { showWarning };   // the manual window and its language

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace vesk
