#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vesk
{

class AudioEngine;
class Project;

/** The menu bar of the main window: the nine menus built afresh at every opening from the
    layout in MenuBarLayout (command items of the registered commands, and the lists that
    are not commands: session templates, recent sessions, the theme and layout submenus,
    the preset and snapshot submenus, languages and the first 60 markers), and what
    choosing one of those items does.
    Message thread. */
class MainMenus
{
public:
    /** What the items that are not commands reach in the main window. */
    struct Actions
    {
        std::function<void (const juce::File&)> openFile;
        std::function<void (int)> newFromTemplate;
        std::function<void()> openThemeEditor;
        std::function<int()> layoutPreset;
        std::function<void (int)> setLayout;
        std::function<juce::PopupMenu()> viewMenu, snapshotMenu, presetMenu;
    };

    MainMenus (Project& project, AudioEngine& engine, juce::ApplicationCommandManager& commands, Actions actions);

    juce::StringArray getMenuBarNames() const;
    juce::PopupMenu getMenuForIndex (int index);
    void menuItemSelected (int itemId);

    /** The "Tema" submenu: the listed themes, the current one ticked, and "Colori del tema...". */
    juce::PopupMenu buildThemeMenu();
    /** The "Layout" submenu: the three presets, the current one ticked. */
    juce::PopupMenu buildLayoutMenu();

    /** Appends the action of a dynamic menu item; returns the item's id. */
    int addCallback (std::function<void()> action);

    /** The actions of dynamic menu items; an item's id is 100000 plus its index here. */
    const std::vector<std::function<void()>>& callbacks() const noexcept { return menuCallbacks; }
    /** The language codes of the "Lingua / Language" items, refilled with the "Aiuto" menu. */
    const std::vector<juce::String>& languages() const noexcept { return menuLanguages; }

private:
    void addAction (juce::PopupMenu& menu, const juce::String& text, bool ticked, std::function<void()> action);

    Project& project;
    AudioEngine& engine;
    juce::ApplicationCommandManager& commands;
    Actions actions;

    std::vector<std::function<void()>> menuCallbacks;
    std::vector<juce::String> menuLanguages;

    JUCE_DECLARE_NON_COPYABLE (MainMenus)
};

} // namespace vesk
