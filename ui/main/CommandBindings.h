#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesk
{

class MainComponent;

namespace commands
{

/** What a command's item shows now. An empty name keeps the table's (translated) name. */
struct CommandState
{
    juce::String name;
    bool active = true;
    bool ticked = false;
};

/** A command whose action exists: what it does and, when it has one, its state rule. */
struct Binding
{
    int id;
    void (*run) (MainComponent&);
    void (*state) (MainComponent&, CommandState&) = nullptr;
};

using BindingList = std::vector<Binding>;

/** The bindings of one topic. Each file that binds commands defines its list and joins it to
    `allBindingLists` in MainCommands.cpp. A command not bound by any list is not registered,
    so no menu item or key of it exists. */
const BindingList& coreBindings();
/** The time and clip edit dialogs (MainEditDialogs.cpp). */
const BindingList& editDialogBindings();
/** The commands with logic of their own: steps, toggles, sync points, notes (MainOwnCommands.cpp). */
const BindingList& ownLogicBindings();
/** The terms of use and the third-party notices (MainTerms.cpp). */
const BindingList& termsBindings();

/** The settings, session settings and shortcut editor dialogs (MainSettings.cpp). */
const BindingList& settingsBindings();

/** The Time Warp edit's Return and Escape (MainEditBar.cpp). */
const BindingList& editBarBindings();

/** Adding effects to the current track's and the master's inserts (MainPlugins.cpp). */
const BindingList& pluginBindings();
/** Showing the mixer (MainMixer.cpp). */
const BindingList& mixerBindings();

/** The ZEV exports (MainAdrExport.cpp). */
const BindingList& adrExportBindings();
/** The ZEV window's cue commands (MainAdr.cpp). */
const BindingList& adrBindings();
/** The import commands (MainImport.cpp). */
const BindingList& importBindings();

/** The cue commands' rule: active while the session has a ZEV cue. */
void hasCues (MainComponent&, CommandState&);

/** The range commands' rule: active while a range spans some time on some tracks. */
void rangeState (MainComponent&, CommandState&);

/** The clip commands' rule: active while at least one clip is selected. */
void clipsSelected (MainComponent&, CommandState&);

/** Every binding list, in no particular order (registration follows the table's order). */
std::vector<const BindingList*> allBindingLists();

/** The binding of a command, or nullptr when it is not bound. */
const Binding* findBinding (int id);

} // namespace commands
} // namespace vesk
