#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

class AdrActions;
class AudioEngine;
class BoothWindow;
class CheckActions;
class ClipBatchActions;
class EditActions;
class EditBar;
class ExportActions;
class ImportActions;
class InsertWindows;
class MainDialogs;
class MainMenus;
class MainTick;
class MainToolbar;
class MainUi;
class ManualCommands;
class MidiWindows;
class MixerPane;
class PackageActions;
class PluginHost;
class PresetMenus;
class ProcessingActions;
class Project;
class ReconformActions;
class RecordingController;
class RelinkActions;
class SessionLifecycle;
class TimelineView;
class ToolWindows;
class TransportController;
class TransportStrip;
class VersionActions;
class VideoCutActions;
class VideoPane;

/** What the commands and the pictures ask of the main window itself, beyond its rooms
    and panes: the component, its command target and menu bar, the changes that span
    several panes, and the places of the strip and the layouts. The main window
    implements it. Message thread. */
class WindowServices
{
public:
    virtual ~WindowServices() = default;

    /** The window's component: pickers centre on it, the pictures show it. */
    virtual juce::Component& component() = 0;
    virtual juce::ApplicationCommandTarget& commandTarget() = 0;
    virtual juce::MenuBarModel& menuBar() = 0;

    /** LOOP from the engine's loop flag, PRE from the session's pre-roll switch. */
    virtual void syncTransportToggles() = 0;
    /** Finishes the running recording, else starts a free one. */
    virtual void toggleRecording() = 0;
    /** Opens the ZEV window, or brings it to the front when it is open. */
    virtual void showAdrWindow() = 0;
    virtual void closeAdrWindow() = 0;
    virtual void openSampleEditor (juce::int64 clipId) = 0;

    /** Lays out everything below the toolbar. */
    virtual void layoutContent() = 0;
    /** 0 below the mixer, 1 above the mixer, 2 at the top, 3 in a floating window. */
    virtual int getStripPos() const = 0;
    /** Moves the strip there and stores the place. */
    virtual void setStripPos (int position) = 0;
    /** Lays the window out with the strip at position without storing the place or
        moving the strip's window (the pictures' places). */
    virtual void placeStrip (int position) = 0;
    virtual int getLayoutPreset() const = 0;
    /** One of the three layouts; applyTrackHeight gives every track its height. */
    virtual void setLayout (int preset, bool applyTrackHeight) = 0;
    /** The strip's floating window while it is open. */
    virtual BoothWindow* getStripWindow() const = 0;
};

/** What a command row works on: the project, the engine, the rooms of the main window,
    its panes and windows, and the window's own services. The main window builds it once
    its parts exist and keeps it as long as they live. Message thread. */
struct CommandContext
{
    Project& project;
    AudioEngine& engine;
    PluginHost& pluginHost;
    juce::ApplicationCommandManager& commandManager;
    juce::AudioFormatManager& formatManager;
    /** The questions, boxes, forms and choosers. */
    MainUi& ui;
    WindowServices& window;

    RecordingController& recording;
    TransportController& transport;
    SessionLifecycle& session;
    AdrActions& adr;
    ImportActions& imports;
    ExportActions& exports;
    PackageActions& packages;
    VersionActions& versions;
    ReconformActions& reconform;
    CheckActions& checks;
    EditActions& edits;
    VideoCutActions& videoCuts;
    ProcessingActions& processing;
    RelinkActions& relinks;
    ClipBatchActions& clipBatch;
    MainTick& tick;

    TimelineView& timeline;
    EditBar& editBar;
    MixerPane& mixerPane;
    VideoPane& video;
    MainToolbar& toolbar;
    TransportStrip& strip;
    ToolWindows& toolWindows;
    MidiWindows& midiWindows;
    MainDialogs& dialogs;
    MainMenus& menus;
    PresetMenus& presetMenus;
    ManualCommands& manual;
    InsertWindows& insertWindows;
};

} // namespace vesk
