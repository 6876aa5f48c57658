#pragma once

#include "engine/AudioEngine.h"
#include "model/ProjectLinks.h"
#include "ui/look/ClickFocus.h"
#include "ui/look/TabFocusRing.h"
#include "ui/main/BoothWindow.h"
#include "ui/main/CharacterKeys.h"
#include "ui/main/CheckActions.h"
#include "ui/main/CommandContext.h"
#include "ui/main/CommandTable.h"
#include "ui/main/MainTick.h"
#include "ui/main/AdrActions.h"
#include "ui/main/ClipBatchActions.h"
#include "ui/main/EditActions.h"
#include "ui/main/ExportActions.h"
#include "ui/main/ImportActions.h"
#include "ui/main/KeyboardHome.h"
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
    order the engine and the project need and then lets them go in reverse. Callers reach
    the part that does the work through its accessor; the command rows get the whole set
    as a CommandContext, with the window's own services behind WindowServices. Message
    thread only; nothing of it runs on the audio thread. */
class MainComponent : public juce::Component,
                      public juce::ChangeListener,
                      public juce::ApplicationCommandTarget,
                      public juce::MenuBarModel,
                      private juce::Timer,
                      private MainUi,
                      private MainTick::Display,
                      private SessionListener,
                      private WindowServices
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
    // The parts it owns; every room and pane also stands in the commands' context.
    CommandContext& getContext() const noexcept { return *context; }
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
    EditActions& getEdits() const noexcept { return *edits; }
    ProcessingActions& getProcessing() const noexcept { return *processing; }
    TimelineView& getTimeline() const noexcept { return *timeline; }
    EditBar& getEditBar() const noexcept { return *editBar; }
    MixerPane& getMixerPane() noexcept { return mixerPane; }
    VideoPane& getVideoPane() const noexcept { return *video; }
    MainToolbar& getToolbar() noexcept { return toolbar; }
    TransportStrip& getStrip() const noexcept { return *strip; }
    ToolWindows& getToolWindows() const noexcept { return *toolWindows; }
    MidiWindows& getMidiWindows() const noexcept { return *midiWindows; }
    MainDialogs& getDialogs() const noexcept { return *dialogs; }
    MainMenus& getMenus() const noexcept { return *menus; }
    ManualCommands& getManual() noexcept { return manual; }

    juce::Rectangle<int> getStatusBarArea() const noexcept { return statusBarRect; }
    /** The state the command rules read, as it is now. */
    commands::Status commandStatus() const;

    //==============================================================================
    // The strip's place, the layouts and the ZEV window
    /** 0 below the mixer, 1 above the mixer, 2 at the top, 3 in a floating window. */
    int getStripPos() const noexcept override { return stripPos; }
    void setStripPos (int position) override;
    BoothWindow* getStripWindow() const noexcept override { return stripWindow.get(); }
    int getLayoutPreset() const noexcept override { return layoutPreset; }
    /** One of the three layouts; applyTrackHeight gives every track its height. */
    void setLayout (int preset, bool applyTrackHeight) override;
    /** Opens the ZEV window, or brings it to the front when it is open. */
    void showAdrWindow() override;
    void closeAdrWindow() override;

private:
    //==============================================================================
    // The window's own work
    void paint (juce::Graphics& g) override;
    /** The job overlay, and a ring along the edge while Tab gave this component the focus. */
    void paintOverChildren (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    /** Lays out everything below the toolbar; called whenever what is shown changes. */
    void layoutContent() override;
    void placeStrip (int position) override;
    void stripMenu();
    void syncTransportToggles() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The engine's report of a started device's rate: a rate other than the session's
        converts the session, the play position and the loop. */
    void deviceRateChanged (double newRate);

    // SessionListener: what the project publishes goes to the engine; a loaded session's
    // inserts are restored by the plug-in host.
    void sessionPublished (std::shared_ptr<const Session> published) override;
    void sessionLoaded (const Session& loaded) override;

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

    // WindowServices: what the commands and the pictures ask of the window
    juce::Component& component() override { return *this; }
    juce::ApplicationCommandTarget& commandTarget() override { return *this; }
    juce::MenuBarModel& menuBar() override { return *this; }
    /** Finishes the running recording, else starts a free one. */
    void toggleRecording() override;
    void openSampleEditor (juce::int64 clipId) override;
    void updateCueOverlay();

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
    void createContext();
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
    void relinkMedia() override { relinks->relinkMedia(); }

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
    KeyboardHome keyboardHome { *this };
    theme::ClickFocus clickFocus;   // a clicked button, box or slider in any window keeps no keyboard focus
    theme::TabFocusRing focusRing;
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
    std::unique_ptr<CommandContext> context;    // what the command rows and the pictures work on
    juce::TooltipWindow tooltipWindow { this, 450 };
    ManualCommands manual { showWarning };   // the manual window and its language

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace vesk
