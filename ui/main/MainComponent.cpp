/*
 * Builds the main window and connects its parts. The constructor opens the audio device, makes the
 * project, then the rooms that act on it, then the views, and joins them with callbacks;
 * CommandContext finally collects references to them, which perform hands to the function of a
 * command's row. A timer drives MainTick, which reports back through the show methods, while
 * project changes arrive in changeListenerCallback. The order of the steps matters in both
 * directions: later parts keep references to earlier ones, and the destructor cuts hooks and
 * closes windows before the members go.
 */
#include "ui/main/MainComponent.h"

#include "base/BoundedXml.h"
#include "base/Settings.h"
#include "export/ProjectRenderers.h"
#include "fx/PluginHost.h"
#include "model/EditMode.h"
#include "model/Project.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/Language.h"
#include "ui/fx/InsertWindows.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeList.h"
#include "ui/main/DeviceStateFile.h"
#include "ui/main/EditBar.h"
#include "ui/main/LayoutPresets.h"
#include "ui/main/MainPainting.h"
#include "ui/main/MainTimeline.h"
#include "ui/mixer/MixerView.h"
#include "ui/timeline/TimelineView.h"

namespace vesk
{

namespace
{
using Safe = juce::Component::SafePointer<MainComponent>;
} // namespace

// Each step may use only what the earlier ones made: the project needs the engine's sample rate,
// the rooms need the project, and readSettings can run a full layout, which touches the strip,
// video pane, edit bar and timeline. A step moved up would meet a null pointer.
MainComponent::MainComponent (bool forSnapshot) : snapshotOnly (forSnapshot)
{
    openAudioDevice();
    createModel();
    // Set only after createModel, because the handler uses both the project and the plug-in host.
    engine.onDeviceRate = [this] (double rate) { deviceRateChanged (rate); };
    createRooms();
    createTimeline();
    createEditBar();
    mixerPane.setUp (*this, *project, *pluginHost, *insertWindows, engine);
    toolbar.put (ToolbarLayout::mixer, mixerPane.mixerButton);

    createControls();
    video->setUp();
    toolbar.put (ToolbarLayout::video, video->videoButton);
    readSettings();
    setUpStrip();

    // A snapshot's component takes no start-up step of its own: its series may run the
    // message loop.
    if (const int pos = settings::read (settings::transportPos); pos != 0 && ! snapshotOnly)
        juce::MessageManager::callAsync ([safe = Safe (this), pos] {
            // The message may be delivered after the window was deleted, so the pointer is tested
            // first.
            if (safe != nullptr)
                safe->setStripPos (pos);
        });

    // The hook is a global holding a plain pointer to this window; the destructor has to clear it.
    theme::themeChangedHook = [this] { menuItemsChanged(); };

    setUpButtons();
    createWindows();
    openSavedSurface();
    // The context holds references to the rooms, views and windows, so it comes after the last of
    // them. Registering comes later still, because it asks for the state of the commands and
    // commandStatus reads the same objects.
    createContext();
    registerCommands();
    setWantsKeyboardFocus (true);
    // From here on changes reach changeListenerCallback, which uses the insert windows, video,
    // edit bar, timeline and strip without testing them.
    project->addChangeListener (this);
    // Setting the size runs the first full layout; zoomToFit below needs the width which that
    // gives the timeline.
    setSize (1440, 900);
    startTimerHz (30);
    timeline->zoomToFit();
    updateWindowTitle();

    // Recovery is checked at once, while the startup gate is only posted and therefore runs later,
    // from the message loop.
    session->checkRecovery();
    if (! snapshotOnly)
        juce::MessageManager::callAsync ([safe = Safe (this)] {
            if (safe != nullptr)
                safe->dialogs->runStartupGate();
        });
}

MainComponent::~MainComponent()
{
    manual.closeWindows();   // first: a manual page still loading is waited for
    stopTimer();
    // The command manager is a member: it is gone before the menu bar model's own
    // destructor would stop watching it.
    setApplicationCommandManagerToWatch (nullptr);
    // Listener and rate hook are cut before anything is taken down, so that no late change or
    // device event reaches parts that are already closed.
    project->removeChangeListener (this);
    engine.onDeviceRate = nullptr;

    if (engine.recording.isRecording())
    {
        // The transport stops first, then the recording is ended.
        engine.transport.stop();
        engine.stopRecording();   // the takes of an interrupted recording are dropped
    }

    // Windows go while the objects shown in them still exist. The floating strip window in
    // particular only borrows its content, which is a member of this component.
    stripWindow.destroy();
    video->window.destroy();
    toolWindows->closeAll();
    midiWindows->closeAll();
    // Other code could otherwise still call the hook after this window is gone.
    theme::themeChangedHook = nullptr;
    insertWindows->closeAllWindows();
    session->clearRecoveryFiles();
    dialogs->closeSettingsDialogs();
    dialogs->closeAudioSettings();

    // At shutdown nobody is left to tell: the next start opens the default device.
    writeDeviceState (engine);
    // The device state is written just before this, while the engine still has its device.
    engine.shutdown();

    // The rest goes in reverse declaration order: the rooms and the views before the
    // project, the project before the plug-in host and the engine.
}

juce::File MainComponent::sessionFolder() const
{
    // An empty file stands for "no folder": there is no project yet, or the session was never
    // saved. Callers have to test for it.
    if (project == nullptr || project->file() == juce::File())
        return {};
    return project->file().getParentDirectory();
}

//==============================================================================
void MainComponent::openAudioDevice()
{
    // The formats are registered before createModel hands the same manager to the project.
    formatManager.registerBasicFormats();
    const auto saved = readDeviceState();
    engine.initialise (saved.get());
}

void MainComponent::createModel()
{
    // The host is given a function and not a number, so it reads the current rate each time, also
    // after the device has changed it.
    pluginHost = std::make_unique<PluginHost> ([this] { return engine.sampleRate(); });
    insertWindows = std::make_unique<InsertWindows> (*pluginHost, commandManager.getKeyMappings());
    // Converting to the base here gives the project only the listener side of the window, through
    // which it calls sessionPublished and sessionLoaded.
    SessionListener& listener = *this;
    project = std::make_unique<Project> (formatManager, engine.sampleRate(),
                                         ProjectLinks { &listener, &engine.transport, &projectRenderer() });

    // Any plug-in change marks the session as modified. The tick is tested because this callback
    // is set before createRooms makes it.
    pluginHost->onChange = [this] {
        project->markModified();
        if (tick != nullptr)
            tick->adviseBuffer (false);
    };
    pluginHost->onError = [] (const juce::String& text) { showWarning (text); };

    // Leaves a session in place from the start, so the rooms and views built next never meet a
    // project without one.
    project->newSession (false);
}

void MainComponent::createRooms()
{
    // The rooms see the window only through these two narrow interfaces and not as a
    // MainComponent.
    MainUi& ui = *this;
    MainTick::Display& display = *this;
    // The order follows the references: transport takes the recording room, imports take session
    // and adr, checks take adr, imports and exports, and the tick takes recording, transport and
    // session. A room moved above one it dereferences would be built on a null pointer.
    recording = std::make_unique<RecordingController> (*project, engine, ui);
    transport = std::make_unique<TransportController> (*project, engine, ui, *recording);
    session = std::make_unique<SessionLifecycle> (*project, engine, ui, *recording, snapshotOnly);
    adr = std::make_unique<AdrActions> (*project, engine, ui);
    imports = std::make_unique<ImportActions> (*project, engine, ui, *session, *adr);
    exports = std::make_unique<ExportActions> (*project, engine, ui);
    packages = std::make_unique<PackageActions> (*project, ui);
    versions = std::make_unique<VersionActions> (*project, ui, *session);
    reconforms = std::make_unique<ReconformActions> (*project, ui);
    edits = std::make_unique<EditActions> (*project, engine, ui);
    // Whether an export is running is asked at the moment of use, through the function, not fixed
    // when the room is built.
    videoCuts = std::make_unique<VideoCutActions> (*project, ui, [this] { return exports->busy(); });
    relinks = std::make_unique<RelinkActions> (*project, ui);
    processing = std::make_unique<ProcessingActions> (*project, ui, formatManager);
    clipBatch = std::make_unique<ClipBatchActions> (*project, ui);
    checks = std::make_unique<CheckActions> (*project, ui, *adr, *imports, *exports);
    tick = std::make_unique<MainTick> (*project, engine, ui, display, *recording, *transport, *session);
}

void MainComponent::createTimeline()
{
    timeline = std::make_unique<TimelineView> (*project, engine);
    addAndMakeVisible (*timeline);

    // The timeline carries out none of these itself; it passes the request to the room in charge.
    // The callbacks hold a plain this, which is valid because the timeline is a member and goes
    // with the window.
    TimelineView::Actions actions;
    actions.trackControlsChanged = [this] { settings::write (settings::trackControls, (int) timeline->getHeaderControls()); };
    actions.exportRange = [this] { exports->exportDialog(); };
    actions.stretchClip = [this] (juce::int64 clipId, double ratio, juce::int64 newStart) { edits->stretchClip (clipId, ratio, newStart); };
    actions.warpClip = [this] (juce::int64 clipId, std::vector<warp::Anchor> anchors) { edits->warpClip (clipId, std::move (anchors)); };
    actions.crossfade = [this] { edits->crossfadeDialog(); };
    actions.stripSilence = [this] { edits->silenceDialog(); };
    actions.openSampleEditor = [this] (juce::int64 clipId) { openSampleEditor (clipId); };
    actions.levelTracks = [this] (const std::vector<int>& trackIds) { processing->levelTrackDialog (trackIds); };
    actions.splitVoices = [this] { processing->splitVoicesDialog(); };
    actions.separateStems = [this] { processing->separateStemsDialog(); };
    actions.processClips = [this] (int operation) { edits->processSelected (operation); };
    actions.timeStretch = [this] (bool toCueLength) { edits->timeStretchSelected (toCueLength); };
    wireTimelineCommands (actions, *edits, *exports);
    actions.importAudio = [this] { imports->importDialog(); };
    actions.videoDropped = [this] (const juce::File& file) { imports->loadVideo (file); };
    actions.cueListDropped = [this] (const juce::File& file) { adr->importAdrFile (file); };
    actions.togglesChanged = [this] {
        syncTransportToggles();
        menuItemsChanged();
    };
    // The video pane is made later, in createControls, and the timeline may report before that;
    // the edit bar in the next two callbacks is tested for the same reason.
    actions.videoOffsetChanged = [this] {
        if (video != nullptr)
            video->viewer.updateOffsetLabel();
    };
    actions.viewChanged = [this] {
        if (editBar != nullptr)
            editBar->showZoom (timeline->getSamplesPerPixel());
    };
    actions.toolChanged = [this] (Tool tool) {
        if (editBar != nullptr)
            editBar->setActiveTool (tool);
        menuItemsChanged();
    };
    // The whole set is moved into the timeline, so an action assigned after this line would have
    // no effect.
    timeline->setActions (std::move (actions));

    // Only the low eight bits of the stored number are used: 300 would give 44.
    timeline->setHeaderControls (settings::read (settings::trackControls) & 255);
    timeline->repaint();
}

void MainComponent::createEditBar()
{
    editBar = std::make_unique<EditBar> (commandManager);
    addAndMakeVisible (*editBar);

    // The bar only passes the choice on. Its highlighted tool is set by the timeline's toolChanged
    // callback, so it also follows a tool chosen by key or menu.
    editBar->onToolSelected = [this] (Tool tool) { timeline->setTool (tool); };
    editBar->onTrackHeight = [this] (int px) { timeline->setAllTrackHeights (px); };
    editBar->onFitHeights = [this] { timeline->fitTrackHeights(); };
    editBar->onZoom = [this] (double spp) { timeline->setSamplesPerPixel (spp); };

    // Reports the timeline made before the bar existed were dropped, so the current values are
    // filled in by hand once.
    editBar->showZoom (timeline->getSamplesPerPixel());
    editBar->setEditModeText (editModeName (project->selection().editMode));
}

void MainComponent::createControls()
{
    toolbar.setUp (*this);
    strip = std::make_unique<TransportStrip> (*project, engine);
    video = std::make_unique<VideoPane> (*project, engine, *this, commandManager);
    // Both panes take room from the timeline, so a change in either lays out the whole content
    // again. Showing or hiding the mixer goes through resized, which lays out the toolbar too.
    video->onLayoutChanged = [this] { layoutContent(); };
    video->onOffsetChanged = [this] { timeline->repaint(); };
    mixerPane.onLayoutChanged = [this] { layoutContent(); };
    mixerPane.onShownChanged = [this] { resized(); };
}

void MainComponent::readSettings()
{
    // Settings are pushed into the objects that own them; these keep the working value from then
    // on.
    transport->setReturnToStart (settings::read (settings::returnToStart));
    project->selector().setSnapZero (settings::read (settings::snapZero));
    project->selector().setAutoFadeMs (settings::read (settings::autoFadeMs));
    project->selector().setTakeFades (settings::read (settings::takeFadeInMs), settings::read (settings::takeFadeOutMs));
    engine.setDefaultInput (settings::read (settings::defaultInput));
    engine.recording.setBits (settings::read (settings::recBits));
    engine.recording.setRate (settings::read (settings::recRate));

    // A negative index means the stored name matches no preset and the layout stays as it is.
    // False leaves the track heights alone, so a start does not change the session's own heights.
    if (const int preset = layoutPresetIndex (settings::read (settings::layout)); preset >= 0)
        setLayout (preset, false);
}

void MainComponent::setUpStrip()
{
    strip->onMenu = [this] { stripMenu(); };
    strip->onFocusBack = [this] { returnFocus(); };
    strip->onLocated = [this] { repaint (toolbar.displayArea()); };
    // The same wiring serves both marker buttons. The command is copied by an initialised capture
    // because a lambda cannot portably capture a structured binding by name.
    for (auto [button, command] : { std::pair (&strip->prevMarkerButton, (int) CommandIds::previousMarker),
                                    std::pair (&strip->nextMarkerButton, (int) CommandIds::nextMarker) })
        button->onClick = [this, command = command] {
            // Focus goes back to the window before the command runs, so that keys pressed next act
            // as shortcuts. False runs the command at once, and the fields are therefore already
            // right when they are refreshed below.
            grabKeyboardFocus();
            commandManager.invokeDirectly (command, false);
            strip->updateFields (true);
        };
    addAndMakeVisible (*strip);

    // The floating window must let go of the strip before it is deleted; afterwards the strip
    // becomes a child of this window again, which makes it visible for the next layout.
    stripWindow.beforeClose = [this] { stripWindow->clearContentComponent(); };
    stripWindow.afterClose = [this] {
        addAndMakeVisible (*strip);
        strip->setFloating (false);
    };
    // Closing the floating window is the same as choosing position 0: setStripPos closes it,
    // stores the position and lays out the content.
    stripWindow.closeButton = [this] { setStripPos (0); };
}

void MainComponent::setUpButtons()
{
    strip->homeButton.onClick = [this] { engine.transport.locate (0); };
    strip->playButton.onClick = [this] { transport->togglePlay(); };
    strip->pauseButton.onClick = [this] { transport->pauseResume(); };
    strip->stopButton.onClick = [this] { transport->stop(); };
    strip->recordButton.onClick = [this] { toggleRecording(); };
    toolbar.addTrackButton.onClick = [this] { project->tracks().addTrack(); };
    toolbar.loopButton.onClick = [this] { transport->toggleLoop(); };
    // These buttons flip by themselves on a click; the handler reads the new state and passes it
    // on.
    toolbar.snapButton.onClick = [this] { timeline->setSnapEnabled (toolbar.snapButton.getToggleState()); };
    toolbar.followButton.onClick = [this] { timeline->setFollowPlayhead (toolbar.followButton.getToggleState()); };
    toolbar.monitorButton.onClick = [this] { recording->setInputMonitoring (toolbar.monitorButton.getToggleState()); };
    toolbar.preRollButton.onClick = [this] {
        // The settings are stored as one value, so they are copied, changed in one field and
        // written back whole.
        auto values = project->settings();
        values.recPreRoll = toolbar.preRollButton.getToggleState();
        project->setSettings (values);
    };
    // Sets the button to the project's value without a notification, which would otherwise write
    // the same value back.
    toolbar.preRollButton.setToggleState (project->settings().recPreRoll, juce::dontSendNotification);
    toolbar.exportButton.onClick = [this] { exports->exportDialog(); };
    toolbar.importButton.onClick = [this] { imports->importDialog(); };
    toolbar.quitButton.onClick = [this] { session->requestQuit(); };
}

void MainComponent::createWindows()
{
    // The windows get the plain reference to this component; the destructor closes them before it
    // ends.
    toolWindows = std::make_unique<ToolWindows> (*project, engine, *this, commandManager);
    midiWindows = std::make_unique<MidiWindows> (*project, engine, *this, commandManager, [this] { return surfaceCallbacks(); });

    SettingsPanel::Actions actions;
    actions.returnToStart = [this] { return transport->returnsToStart(); };
    actions.setReturnToStart = [this] (bool on) {
        // Also reached from the settings panel, so the manager is told to read the tick of the
        // matching command again.
        transport->setReturnToStart (on);
        commandManager.commandStatusChanged();
    };
    // The panel is given a pair of functions for each value, one to read and one to set, and keeps
    // no copy that could go stale.
    actions.layoutPreset = [this] { return layoutPreset; };
    actions.setLayout = [this] (int preset) { setLayout (preset, true); };
    actions.headerControls = [this] { return (int) timeline->getHeaderControls(); };
    actions.setHeaderControls = [this] (int mask) { timeline->setHeaderControls (mask); };
    actions.repaintTimeline = [this] { timeline->repaint(); };
    actions.openHeadphonesWindow = [this] { toolWindows->toggleCueWindow(); };
    actions.openMtcWindow = [this] { midiWindows->toggleMtcWindow(); };
    const auto sessionSettingsApplied = [this] {
        video->refreshCueOverlay();
        updateCueOverlay();
        repaint();
        timeline->repaint();
    };
    dialogs = std::make_unique<MainDialogs> (*project, engine, *this, commandManager, std::move (actions), sessionSettingsApplied,
                                             [this] {
                                                 // quitApplication is a hook that may be unset; then
                                                 // the request is ignored.
                                                 if (session->quitApplication != nullptr)
                                                     session->quitApplication();
                                             });

    MainMenus::Actions menuActions;
    menuActions.openFile = [this] (const juce::File& file) { session->openFile (file); };
    menuActions.newFromTemplate = [this] (int index) { session->newFromTemplate (index); };
    menuActions.openThemeEditor = [safe = Safe (this)] {
        if (safe != nullptr)
            safe->toolWindows->toggleThemeEditor();
    };
    menuActions.layoutPreset = [this] { return layoutPreset; };
    menuActions.setLayout = [safe = Safe (this)] (int preset) {
        if (safe != nullptr)
            safe->setLayout (preset, true);
    };
    // The preset menus do not exist yet at this point. The lambda looks at the member only when a
    // menu is opened, by which time createWindows has finished.
    menuActions.viewMenu = [this] { return presetMenus->buildViewMenu(); };
    menuActions.snapshotMenu = [this] { return presetMenus->buildSnapshotMenu(); };
    menuActions.presetMenu = [this] { return presetMenus->buildPresetMenu(); };
    menus = std::make_unique<MainMenus> (*project, engine, commandManager, std::move (menuActions));

    MainUi& ui = *this;
    // The two menu objects need each other: presetMenus registers its callbacks with menus, while
    // menus gets submenus from presetMenus. Lambdas that read the members late break the circle.
    presetMenus = std::make_unique<PresetMenus> (
        *project, *timeline, ui, [this] (std::function<void()> action) { return menus->addCallback (std::move (action)); },
        [this] {
            // There may be no mixer view to repaint.
            if (auto* mixer = mixerPane.view())
                mixer->repaint();
            timeline->repaint();
        });
}

void MainComponent::openSavedSurface()
{
    // A device that cannot be opened now is not worth a box at every start.
    if (const auto device = surface::savedDevice(); device.isNotEmpty())
    {
        // The surface is made on demand, so this must come before the pointer is used in the next
        // line.
        midiWindows->ensureSurface();
        midiWindows->surface->open (device);
    }
}

surface::Callbacks MainComponent::surfaceCallbacks()
{
    // The surface goes before this component does: plain pointers are enough.
    surface::Callbacks c;
    // A play key on a surface must only start. togglePlay would stop a running transport, so it is
    // called only when nothing plays or records.
    c.play = [this] {
        if (! engine.transport.isPlaying() && ! engine.recording.isRecording())
            transport->togglePlay();
    };
    c.stop = [this] { transport->stop(); };
    c.record = [this] { toggleRecording(); };
    // With cues in the session the step keys move between cues, otherwise between markers. The
    // choice is made at each press, so it follows cues added or removed later.
    const auto step = [this] (int markerCommand, int cueCommand) {
        commandManager.invokeDirectly (project->session().adrCues.empty() ? markerCommand : cueCommand, false);
        strip->updateFields (true);
    };
    // The helper is captured by value, since the local one ends with this function.
    c.previous = [step] { step (CommandIds::previousMarker, CommandIds::previousCue); };
    c.next = [step] { step (CommandIds::nextMarker, CommandIds::nextCue); };
    c.toggleArm = [this] (const Track& track) { recording->toggleArm (track); };
    return c;
}

void MainComponent::toggleRecording()
{
    // One switch shared by the strip's button and the control surface; the engine's own state
    // decides, so both stay in step.
    if (engine.recording.isRecording())
        recording->finishRecording();
    else
        recording->startRecording();
}

void MainComponent::createContext()
{
    MainUi& ui = *this;
    WindowServices& services = *this;
    // The context stores references, and the values must be listed in the order CommandContext
    // declares them. None of these objects may be replaced afterwards, or the commands would work
    // on one that no longer exists.
    context.reset (new CommandContext { *project, engine, *pluginHost, commandManager, formatManager, ui, services,
                                        *recording, *transport, *session, *adr, *imports, *exports, *packages, *versions,
                                        *reconforms, *checks, *edits, *videoCuts, *processing, *relinks, *clipBatch, *tick,
                                        *timeline, *editBar, mixerPane, *video, toolbar, *strip, *toolWindows, *midiWindows,
                                        *dialogs, *menus, *presetMenus, manual, *insertWindows });
}

void MainComponent::openSampleEditor (juce::int64 clipId)
{
    toolWindows->openSampleEditor (clipId, showWarning, [this] { syncTransportToggles(); });
}

// The overlay needs to know which cue is being recorded; 0 stands for none.
void MainComponent::updateCueOverlay() { video->updateCueOverlay (recording->recordingCue()); }

void MainComponent::registerCommands()
{
    // The state of the commands is read during this call, which is why the constructor makes it
    // after all rooms and windows. It also sets the default keys, so the stored map has to follow.
    commandManager.registerAllCommandsForTarget (this);

    // No usable stored map gives null, and the default keys remain.
    if (const auto stored = parseBoundedXml (settings::read (settings::keymap)))
        commandManager.getKeyMappings()->restoreFromXml (*stored);

    commandManager.setFirstCommandTarget (this);
    setApplicationCommandManagerToWatch (&commandManager);
    // Key presses of the timeline and the other children come up to this listener; a second
    // listener on the timeline would sound the alert twice for a key of an inactive command.
    addKeyListener (commandManager.getKeyMappings());
    // JUCE asks the listener added last first. quietKeys therefore hears a key before
    // characterKeys, and both before the mappings; changing the order of these calls changes who
    // gets the key.
    addKeyListener (&characterKeys);
    addKeyListener (&quietKeys);   // heard before the mappings
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    // The background goes first, as the toolbar, the timecode and the status bar are painted
    // straight onto this component and not by children.
    g.fillAll (theme::colourTable.bg);
    toolbar.paint (g, getWidth());
    paintTimecodeDisplay (g, toolbar.displayArea(), *project, engine);
    paintStatusBar (g, statusBarRect, getWidth(), engine, *project);
}

void MainComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so the job overlay covers them; the focus ring comes last and
    // stays visible on top of it.
    paintJobOverlay (g, getLocalBounds(), *project);
    focusRing.paint (g, *this);
}

void MainComponent::focusGained (FocusChangeType cause)
{
    focusRing.gained (*this, cause);
}

void MainComponent::focusLost (FocusChangeType)
{
    focusRing.lost (*this);
}

void MainComponent::resized()
{
    // The toolbar is placed apart from the rest because its layout depends only on the window
    // size, while layoutContent also runs when a pane or the strip changes.
    toolbar.layout (getWidth(), getHeight());
    layoutContent();
    repaint (0, 0, getWidth(), ToolbarLayout::height);
}

void MainComponent::layoutContent()
{
    // The free area shrinks step by step: toolbar off the top, status bar off the bottom, then
    // strip, mixer, video and edit bar, and the timeline gets what is left. The order of these
    // steps is the layout.
    auto area = getLocalBounds();
    // Each cut is limited to the height still free, so a very small window gives flat parts
    // instead of negative sizes.
    area.removeFromTop (juce::jmin (ToolbarLayout::height, area.getHeight()));
    statusBarRect = area.removeFromBottom (juce::jmin (24, area.getHeight()));
    // Layouts that run before createControls stop here, as the strip, the video pane and the rest
    // cannot be placed yet.
    if (strip == nullptr)
        return;
    strip->updateFields (false);

    const auto stripArea = [&area] (bool top) {
        const int height = juce::jmin ((int) TransportStrip::stripHeight, area.getHeight());
        return top ? area.removeFromTop (height) : area.removeFromBottom (height);
    };
    // Position 0 takes the bottom edge and 2 the top before the mixer is placed, so the strip lies
    // outside it. Position 1 waits until the mixer has taken its share and then lands just above
    // it. Position 3 takes no room, since the strip has its own window.
    if (stripPos == 0 || stripPos == 2)
        strip->setBounds (stripArea (stripPos == 2));
    // The splitter stops where the docked picture (and the strip above the mixer) would lose their room.
    mixerPane.layout (area, getHeight(), video->leastDockedHeight() + (stripPos == 1 ? (int) TransportStrip::stripHeight : 0));
    if (stripPos == 1)
        strip->setBounds (stripArea (false));

    video->layout (area);
    // The edit bar is 40 pixels high, or less when less is free.
    editBar->setBounds (area.removeFromTop (juce::jmin (40, area.getHeight())));
    timeline->setBounds (area);
    // sessionReplaced only asks for a fit; it is done here once the timeline has a useful height.
    // At 120 pixels or fewer the request stays pending for a later layout.
    if (fitHeightsPending && timeline->getHeight() > 120)
    {
        fitHeightsPending = false;
        if (! project->session().tracks.empty())   // fitting no track would only mark the session modified
            timeline->fitTrackHeights();
    }

    repaint();
}

//==============================================================================
void MainComponent::setStripPos (int position)
{
    // Positions run from 0 to 3; a stored value outside that is brought back to the nearest one.
    position = juce::jlimit (0, 3, position);
    // Asking for 3 again while the strip floats must not build a second window. Going to any other
    // position closes the window, which returns the strip to this component before the layout
    // below places it.
    if (position == 3 && ! stripWindow.isOpen())
        floatStrip();
    else if (position < 3)
        stripWindow.close();

    stripPos = position;
    settings::write (settings::transportPos, position);
    layoutContent();
    strip->repaint();
}

void MainComponent::placeStrip (int position)
{
    // Unlike setStripPos, this neither stores the position nor opens or closes the floating
    // window.
    stripPos = position;
    layoutContent();
}

void MainComponent::floatStrip()
{
    // The strip leaves this component first; the new window then shows it without owning it, so
    // the strip outlives the window.
    removeChildComponent (strip.get());
    auto& window = stripWindow.hold (std::make_unique<BoothWindow> (TRANS ("Trasporto - Quillory"), nullptr));
    strip->setFloating (true);
    window.setContentNonOwned (strip.get(), false);
    window.setResizable (true, false);
    window.setAlwaysOnTop (true);
    window.addKeyListener (commandManager.getKeyMappings());
    window.setContentComponentSize (TransportStrip::contentWidth, TransportStrip::stripHeight);

    const auto mainOnScreen = getScreenBounds();
    // Centred on the main window, with its lower edge 80 pixels above that window's bottom: a
    // bottom at 1000 and a height of 90 put the top at 830.
    window.setTopLeftPosition (mainOnScreen.getCentreX() - window.getWidth() / 2, mainOnScreen.getBottom() - 80 - window.getHeight());
    window.setVisible (true);

    const auto border = window.getContentComponentBorder();
    const auto frame = window.getBorderThickness();
    // The limits apply to the whole window, so title bar and frame are added to the content's
    // size. The same height serves as minimum and maximum: the strip can only be made wider.
    const int minH = TransportStrip::stripHeight + border.getTopAndBottom() + frame.getTopAndBottom();
    window.setResizeLimits (TransportStrip::contentWidth + border.getLeftAndRight() + frame.getLeftAndRight(), minH, 4000, minH);
    // The content size is set again now that the frame is known and the limits are in force.
    window.setContentComponentSize (TransportStrip::contentWidth, TransportStrip::stripHeight);
}

void MainComponent::stripMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Posizione della barra"));
    // The item numbers are the position plus one, because a menu closed without a choice returns
    // 0.
    menu.addItem (1, TRANS ("Sotto il mixer"), true, stripPos == 0);
    menu.addItem (2, TRANS ("Sopra il mixer"), true, stripPos == 1);
    menu.addItem (3, TRANS ("In alto"), true, stripPos == 2);
    menu.addItem (4, TRANS ("Staccata (finestra sempre in primo piano)"), true, stripPos == 3);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&strip->stripMenuButton), [safe = Safe (this)] (int result) {
        if (result >= 1 && safe != nullptr)
            safe->setStripPos (result - 1);
    });
}

void MainComponent::setLayout (int preset, bool applyTrackHeight)
{
    // Only presets 0 to 2 exist; clamping keeps the index inside the table read in the next line.
    layoutPreset = juce::jlimit (0, 2, preset);
    const auto& p = layoutPresets[(size_t) layoutPreset];
    applyLayoutPreset (p, *this);
    // Heights change only when the user picks a preset, not when the stored one is applied at
    // start.
    if (timeline != nullptr && applyTrackHeight)
        timeline->setAllTrackHeights (p.trackHeight);

    resized();
    timeline->resized();
    if (auto* mixer = mixerPane.view())
        mixer->resized();
    repaint();
}

void MainComponent::syncTransportToggles()
{
    // Buttons are set without notification, or their handlers would run as if the user had
    // clicked.
    toolbar.loopButton.setToggleState (engine.transport.isLooping(), juce::dontSendNotification);
    toolbar.preRollButton.setToggleState (project->settings().recPreRoll, juce::dontSendNotification);
}

void MainComponent::returnFocus()
{
    // JUCE can give the focus only to a component that is on screen. When this one is not, the
    // focus is simply released, so that no text field keeps the keys.
    if (isShowing())
        grabKeyboardFocus();
    else
        giveAwayKeyboardFocus();
}

//==============================================================================
void MainComponent::deviceRateChanged (double newRate)
{
    // The files are read again on a job thread; the plug-ins follow the device at once.
    const auto reportUnread = [] (juce::String unread) {
        // An empty list means that every file was read again, and nothing is shown.
        if (unread.isNotEmpty())
            showWarning (TRANS ("La frequenza della scheda audio e' cambiata e la sessione e' stata convertita, ma alcuni file non si sono potuti rileggere:")
                         + "\n\n" + unread);
    };
    // The callback gets the rate to convert to and starts the reload; the return value says
    // whether a conversion is due. When it is not, the branch below handles a device that has
    // returned to the session's rate.
    const bool converts = engine.transport.followDeviceRate (newRate, project->getSampleRate(), [this, reportUnread] (double rate) {
        project->files().setSampleRate (rate, reportUnread);
        pluginHost->prepareAll (project->session());
    });

    // Back at the session's rate before a reload ended: the reload is dropped and the
    // plug-ins prepared for this rate again.
    if (! converts && newRate > 0.0)
        project->files().setSampleRate (newRate, [this] (juce::String) { pluginHost->prepareAll (project->session()); });
}

void MainComponent::sessionPublished (std::shared_ptr<const Session> published)
{
    // The engine receives the published session as a shared pointer to const: it can keep reading
    // its own snapshot while the project goes on to the next one.
    engine.setSession (std::move (published));
}

void MainComponent::sessionLoaded (const Session& loaded)
{
    // Plug-ins are restored from the session just loaded before the checks turn to it.
    pluginHost->restoreAll (loaded);
    checks->followSession();
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Windows of inserts that the session no longer has are closed before the rest is refreshed,
    // so none stays open on a removed plug-in.
    insertWindows->closeStaleWindows (project->session());
    video->showSessionVideo();
    updateWindowTitle();
    editBar->showTrackHeight (timeline->averageTrackHeight());
    menuItemsChanged();
    repaint (statusBarRect);
    strip->updateFields (true);
}

void MainComponent::setTitleListener (std::function<void (const juce::String&)> titleChanged)
{
    // Only stored; the listener first hears a title at the next updateWindowTitle.
    onTitleChanged = std::move (titleChanged);
}

void MainComponent::updateWindowTitle()
{
    if (onTitleChanged == nullptr)
        return;

    // A session saved as "Scena4" with unsaved changes reads "Scena4 *" before the program's name
    // is added; one without a file gets the word for untitled.
    auto title = project->file() == juce::File() ? TRANS ("Senza titolo") : project->file().getFileNameWithoutExtension();
    if (project->isModified())
        title << " *";
    onTitleChanged (title + TRANS (" - Quillory"));
}

void MainComponent::showWarning (const juce::String& message)
{
    // Uses no member, which lets other parts take it as a plain function, as openSampleEditor
    // does.
    dialogs::tell (juce::MessageBoxIconType::WarningIcon, TRANS ("Quillory"), message);
}

void MainComponent::showAdrWindow()
{
    // The panel knows nothing of the rooms; it gets a full set of functions each time the window
    // is asked for.
    AdrPanel::Actions actions;
    actions.importCues = [this] { imports->importAdrDialog(); };
    actions.newCue = [this] { adr->newCue(); };
    actions.exportCsv = [this] { adr->exportAdrCsv(); };
    actions.exportProTools = [this] { adr->exportAdrProTools(); };
    actions.exportBwf = [this] { adr->exportAdrBwf(); };
    actions.openSettings = [this] { dialogs->showSessionSettings(); };
    actions.stopRecording = [this] {
        // Stops only a recording made for a cue. An ordinary track recording has cue number 0 and
        // is left running.
        if (recording->recordingCue() != 0)
            recording->finishRecording();
    };
    actions.stopListening = [this] { transport->stopListening(); };
    actions.recordCue = [this] (int cueId) { recording->recordCue (cueId); };
    actions.locateCue = [this] (int cueId) { adr->goToCue (cueId); };
    actions.listenTake = [this] (int cueId, int take) { transport->listenTake (cueId, take); };
    actions.listenOriginal = [this] (int cueId) { transport->listenOriginal (cueId); };
    actions.isRecording = [this] { return recording->recordingCue() != 0; };
    actions.isListening = [this] { return engine.listening.auditionedClip() != 0; };
    // Each action holds a plain pointer: the window goes before this component does.
    toolWindows->showAdrWindow (std::move (actions));
}

void MainComponent::closeAdrWindow() { toolWindows->closeAdrWindow(); }

//==============================================================================
commands::Status MainComponent::commandStatus() const
{
    // Gathers into plain values what the commands need to know for their names, ticks and
    // availability, so the command table can judge them without reaching into the window. It reads
    // nearly every room and window and may be called only once they exist.
    const auto& p = *project;
    commands::Status s;
    s.playing = engine.transport.isPlaying();
    s.recording = engine.recording.isRecording();
    s.paused = transport->isPaused();
    s.recordingCue = recording->recordingCue() != 0;
    // The current cue's number may outlive the cue; only a number that is still found counts.
    s.currentCue = p.cues().findCue (p.selection().currentCue) != nullptr;
    s.hasCues = ! p.session().adrCues.empty();
    s.loopOn = engine.transport.isLooping();
    s.loopRange = engine.transport.hasLoopRange();
    s.hasFile = p.file() != juce::File();
    s.canUndo = ! p.undoSteps().empty();
    s.canRedo = ! p.redoSteps().empty();
    s.selectedClips = (int) p.selection().clips.size();
    s.separatedDialogue = processing->separatedDialogueSelected();
    // A range needs a positive length and valid tracks: first 1 and last 3 qualify, first -1 does
    // not.
    s.range = p.selection().rangeStart < p.selection().rangeEnd && p.selection().rangeFirstTrack >= 0 && p.selection().rangeLastTrack >= p.selection().rangeFirstTrack;
    s.hasVideo = p.session().video != nullptr;
    s.missingMedia = p.hasMissingMedia();
    s.videoDetached = video->window.isOpen();
    s.videoShown = video->isShown();
    s.snap = timeline->isSnapEnabled();
    s.follow = timeline->followsPlayhead();
    s.tool = (int) timeline->getTool();
    s.warpPending = timeline->isWarpPending();
    const auto* track = p.findTrack (p.selection().currentTrack);
    s.currentTrack = track != nullptr;
    // The track is tested first because the current number may belong to no track.
    s.currentTrackReference = track != nullptr && track->reference;
    // The button itself holds the monitoring state, so it is read from there.
    s.monitor = toolbar.monitorButton.getToggleState();
    s.pdc = engine.listening.delayCompensation();
    s.abReference = engine.listening.referenceOnly();
    s.rulerTimecode = p.settings().rulerTimecode;
    s.returnToStart = transport->returnsToStart();
    s.snapZero = p.selection().snapZero;
    s.autoFadeMs = p.selection().autoFadeMs;
    s.mixerShown = mixerPane.isShown();
    s.adrWindow = toolWindows->adr.isOpen();
    s.scriptWindow = toolWindows->script.isOpen();
    s.cueWindow = toolWindows->cue.isOpen();
    s.directorWindow = toolWindows->director.isOpen();
    s.notesWindow = toolWindows->notes.isOpen();
    s.infoLineWindow = toolWindows->infoLine.isOpen();
    s.poolWindow = toolWindows->pool.isOpen();
    s.mtcChasing = midiWindows->mtcChasing();
    s.surfaceListening = midiWindows->surfaceListening();
    s.hasMarkers = ! p.session().markers.empty();
    s.joinableTracks = p.renders().countJoinableTracks (p.selection().clips);
    s.englishInterface = interfaceLanguage() == "en";
    return s;
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    for (const int id : commands::registrationOrder())
        if (commands::isBound (id))
            ids.add (id);
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* row = commands::find (id);
    if (row == nullptr)
        return;

    // The whole status is gathered anew for each command asked about, so commandStatus should stay
    // cheap.
    const auto state = commands::stateOf (*row, commandStatus());
    // A name that depends on state comes ready from stateOf and replaces the table's name;
    // otherwise the table's UTF-8 text is translated here.
    info.shortName = state.name.isNotEmpty() ? state.name : juce::translate (juce::String::fromUTF8 (row->name));
    info.description = {};
    info.categoryName = juce::translate (juce::String::fromUTF8 (row->category));
    info.flags = 0;
    // Only the defaults are given here; registerCommands lays the user's stored keys over them.
    info.defaultKeypresses = commands::defaultKeys (*row);
    info.setActive (state.active);
    info.setTicked (state.ticked);
}

bool MainComponent::perform (const InvocationInfo& invocation)
{
    const int id = invocation.commandID;
    // Numbers outside the program's range are refused, so the manager knows they were not handled.
    // One inside the range with no function to run still counts as handled.
    if (id < commands::firstId || id > commands::lastId)
        return false;

    // The row's function gets the shared context and reaches the rooms through it, not through
    // this class.
    if (const auto* row = commands::find (id); row != nullptr && row->run != nullptr)
        row->run (*context);

    commandManager.commandStatusChanged();
    return true;
}

juce::StringArray MainComponent::getMenuBarNames() { return menus->getMenuBarNames(); }
juce::PopupMenu MainComponent::getMenuForIndex (int index, const juce::String&) { return menus->getMenuForIndex (index); }
void MainComponent::menuItemSelected (int itemId, int) { menus->menuItemSelected (itemId); }
void MainComponent::timerCallback() { tick->tick(); }

//==============================================================================
// What the rooms change in the window
void MainComponent::recordingChanged()
{
    updateCueOverlay();
    repaint();
}

void MainComponent::showVideoPane() { video->showPane(); }
void MainComponent::showCountdown (double cueSeconds, int beeps) { video->viewer.setCountdown (cueSeconds, beeps); }
void MainComponent::resetPeakHolds()
{
    // The mixer view may not exist; then there are no peaks to reset.
    if (auto* mixer = mixerPane.view())
        mixer->resetPeakHolds();
}
void MainComponent::auditionChanged()
{
    // The panel exists only while its window does.
    if (auto* panel = toolWindows->adrPanel())
        panel->refresh();
}
void MainComponent::revealRange (juce::int64 start, juce::int64 end) { timeline->revealRange (start, end); }
void MainComponent::repaintTimeline() { timeline->repaint(); }
void MainComponent::zoomToFit() { timeline->zoomToFit(); }
void MainComponent::sessionReplaced()
{
    // The flag is raised before layoutContent, which fits the track heights at once when the
    // timeline is tall enough and otherwise keeps the request.
    fitHeightsPending = true;
    checks->followSession();
    layoutContent();
}

// What a tick shows
void MainComponent::showPosition()
{
    // Only the timecode area is repainted, as this runs with the timer and a full repaint would be
    // wasteful.
    repaint (toolbar.displayArea());
    strip->updateFields (false);
}
void MainComponent::showTimecodeFormat()
{
    // A new format changes every place that shows a time: the timeline, the viewer's label and the
    // cue overlay.
    timeline->repaint();
    video->viewer.formatTimeAgain();
    video->refreshCueOverlay();
    updateCueOverlay();
}
void MainComponent::endFieldTyping()
{
    // Takes the focus only when one of the two entry fields has it, so that focus elsewhere is
    // left alone.
    if (strip->timecodeEntry.hasKeyboardFocus (false) || strip->markerEntry.hasKeyboardFocus (false))
        grabKeyboardFocus();
}
void MainComponent::showPicture() { video->updateTime(); }
void MainComponent::showCueOverlay() { updateCueOverlay(); }
void MainComponent::cueOverlayChanged()
{
    video->refreshCueOverlay();
    updateCueOverlay();
}
void MainComponent::showInputLevels (float left, float right) { toolbar.inputMeter.setLevels (left, right); }
void MainComponent::showTransport (bool isRecording, bool playing, bool paused)
{
    // Nothing is done while the state is unchanged, which spares repaints on repeated calls.
    // Toolbar and status bar are painted by this component, so they have to be repainted by hand
    // when recording starts or stops.
    if (strip->recordButton.getToggleState() != isRecording)
    {
        strip->recordButton.setToggleable (false);
        strip->recordButton.setToggleState (isRecording, juce::dontSendNotification);
        repaint (0, 0, getWidth(), ToolbarLayout::height);
        repaint (statusBarRect);
    }
    // Play and pause follow the same rule: a button is touched only when it differs, and without
    // notification, so its click handler does not run.
    for (auto [button, on] : { std::pair (&strip->playButton, playing), std::pair (&strip->pauseButton, paused) })
        if (button->getToggleState() != on)
        {
            button->setToggleable (false);
            button->setToggleState (on, juce::dontSendNotification);
        }
}
// The job overlay is drawn across the whole window, so all of it is repainted.
void MainComponent::showJobProgress() { repaint(); }
void MainComponent::showStatusBar() { repaint (statusBarRect); }

} // namespace vesk
