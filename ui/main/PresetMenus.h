#pragma once

#include "base/JobLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

class MainUi;
class Project;
class TimelineView;

/** The three submenus that store and recall named states: "Preset di vista e visibilita'
    delle tracce" (zoom and track height presets, visibility configurations), "Snapshot del
    mixer" and "Preset di traccia" (a track's strip settings as files shared by every
    session), with the name prompt they share.

    The menus are built afresh at every opening; each item's action is registered through
    addMenuAction and runs after the menu has closed. An action that holds an index looks
    the list up when it runs and does nothing when the index has gone; one that holds an id
    or a file runs against that id or file. A track preset file is read and parsed on a
    job behind the job overlay and applied when that ends, unless another session has come
    meanwhile. Message thread. */
class PresetMenus
{
public:
    /** addMenuAction registers an item's action and returns the item's id; repaintViews
        repaints the mixer view and the timeline. */
    PresetMenus (Project& project, TimelineView& timeline, MainUi& ui,
                 std::function<int (std::function<void()>)> addMenuAction, std::function<void()> repaintViews);
    ~PresetMenus();

    juce::PopupMenu buildViewMenu();
    juce::PopupMenu buildSnapshotMenu();
    juce::PopupMenu buildPresetMenu();

    /** The name prompt: field "n" labelled "Nome", "OK" and "Annulla"; then gets the text,
        trimmed, only when "OK" was pressed, and not after this object has gone. */
    void askName (const juce::String& title, const juce::String& initialName, std::function<void (const juce::String&)> then);

private:
    void add (juce::PopupMenu& menu, const juce::String& text, bool enabled, std::function<void (PresetMenus&)> action);

    void saveViewPreset();
    void saveVisConfig();
    void saveTrackPreset (int trackId);
    void applyTrackPreset (const juce::File& file);

    Project& project;
    TimelineView& timeline;
    MainUi& ui;
    std::function<int (std::function<void()>)> addMenuAction;
    std::function<void()> repaintViews;
    JobLauncher jobs;   // the preset files' reads; last: it goes first

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetMenus)
    JUCE_DECLARE_NON_COPYABLE (PresetMenus)
};

} // namespace vesk
