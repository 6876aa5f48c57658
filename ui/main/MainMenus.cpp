// The menu bar: the nine menus built from the layout in MenuBarLayout, the items that are
// not commands (session templates, recent sessions, markers, languages, dynamic
// submenus) and what choosing one of them does.

#include "ui/main/MainMenus.h"

#include "base/Settings.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "model/SessionTemplate.h"
#include "ui/look/ThemeList.h"
#include "ui/dialogs/KeyNames.h"
#include "ui/dialogs/Language.h"
#include "ui/main/CommandIds.h"
#include "ui/main/LayoutPresets.h"
#include "ui/main/MenuBarLayout.h"

namespace vesk
{

namespace
{
// The id ranges must not overlap, because menuItemSelected tells the kinds of item apart by number
// alone. The item limits keep each list inside its range: markers use 1000 to 1059 and recent
// sessions 2000 to 2099.
constexpr int markerItemBase = 1000, maxMarkerItems = 60;
constexpr int recentItemBase = 2000, maxRecentItems = 100;
constexpr int templateItemBase = 31000, languageItemBase = 32000, maxListItems = 100;
constexpr int callbackItemBase = 100000;
constexpr size_t maxMenuCallbacks = 50000;

// The order must match menus::menuBar(), since getMenuForIndex uses the position of a name here as
// its index there.
const char* const menuNames[] { "File", "Modifica", "Traccia", "Strumenti", "Marker", "ZEV", "Trasporto", "Vista", "Aiuto" };

juce::StringArray recentLines()
{
    return juce::StringArray::fromLines (settings::read (settings::recent));
}

/** Adds items in order; a separator waits for the next item, so none leads, trails or
    doubles up when the items around it are missing. */
struct MenuBuilder
{
    juce::PopupMenu menu;
    bool separatorPending = false;

    void separator() { separatorPending = true; }

    /** Puts down the pending separator before an item is added. */
    juce::PopupMenu& next()
    {
        // JUCE ignores a separator added to an empty menu, which is why none can lead even if the
        // first entry asks for one.
        if (separatorPending)
            menu.addSeparator();
        separatorPending = false;
        return menu;
    }

    void add (juce::PopupMenu::Item item) { next().addItem (std::move (item)); }
};
} // namespace

MainMenus::MainMenus (Project& p, AudioEngine& e, juce::ApplicationCommandManager& c, Actions a)
    : project (p), engine (e), commands (c), actions (std::move (a))
{
}

juce::StringArray MainMenus::getMenuBarNames() const
{
    juce::StringArray names;
    for (const auto* name : menuNames)
        names.add (juce::translate (name));
    return names;
}

// Builds the menu afresh on each call, so markers, recent sessions and ticks show the current
// state. An index outside the bar gives an empty menu.
juce::PopupMenu MainMenus::getMenuForIndex (int index)
{
    // Callbacks pile up over many builds because ids from earlier menus must still find their
    // action. They are dropped together once there are more than 50000, and numbering then starts
    // again at the base.
    if (menuCallbacks.size() > maxMenuCallbacks)
        menuCallbacks.clear();

    const auto& bar = menus::menuBar();
    if (index < 0 || index >= (int) bar.size())
        return {};

    MenuBuilder builder;
    // Submenus are added through the builder like plain items, so a pending separator is put down
    // before them too.
    auto addSubmenu = [&builder] (const char* title, juce::PopupMenu submenu, bool enabled) {
        juce::PopupMenu::Item item (juce::translate (juce::String::fromUTF8 (title)));
        item.subMenu = std::make_unique<juce::PopupMenu> (std::move (submenu));
        item.isEnabled = enabled;
        builder.add (std::move (item));
    };
    // A submenu whose builder the window has not handed over is left out.
    auto addBuilt = [&addSubmenu] (const char* title, const std::function<juce::PopupMenu()>& build) {
        if (build != nullptr)
            addSubmenu (title, build(), true);
    };

    for (const auto& entry : bar[(size_t) index].entries)
    {
        if (entry.isSeparator())
        {
            builder.separator();
            continue;
        }

        if (entry.command != 0)
        {
            if (commands.getCommandForID (entry.command) == nullptr)
                continue;   // not bound yet
            builder.add (commandMenuItem (commands, entry.command));
            continue;
        }

        const char* title = menus::submenuTitle (entry.dynamic);
        switch (entry.dynamic)
        {
            case menus::Dynamic::templates:
            {
                juce::PopupMenu submenu;
                const auto& templates = sessionTemplates();
                // The loop index becomes the id offset and later reaches newFromTemplate
                // unchanged, so the template order must stay the same between building and
                // choosing.
                for (int i = 0; i < (int) templates.size() && i < maxListItems; ++i)
                    submenu.addItem (templateItemBase + i, juce::translate (templates[(size_t) i].name) + "   -   "
                                                               + juce::translate (templates[(size_t) i].description));
                addSubmenu (title, std::move (submenu), true);
                break;
            }
            case menus::Dynamic::recent:
            {
                juce::PopupMenu submenu;
                const auto lines = recentLines();
                for (int i = 0; i < lines.size() && i < maxRecentItems; ++i)
                {
                    // Blank lines are skipped but still counted, because menuItemSelected looks up
                    // the line by number: if the second of three lines is blank, the ids are 2000
                    // and 2002.
                    if (lines[i].isEmpty())
                        continue;
                    const juce::File file (lines[i]);
                    // Shows the file name and its folder, so a session "Mix" inside "Film" reads
                    // "Mix   -   Film".
                    submenu.addItem (recentItemBase + i, file.getFileNameWithoutExtension() + "   -   "
                                                             + file.getParentDirectory().getFileName());
                }
                // Read before the clear command goes in, which would otherwise count as an entry.
                // With no recent session the submenu is shown disabled and without that command.
                const bool any = submenu.getNumItems() > 0;
                if (any && commands.getCommandForID (CommandIds::clearRecentFiles) != nullptr)
                {
                    submenu.addSeparator();
                    submenu.addItem (commandMenuItem (commands, CommandIds::clearRecentFiles));
                }
                addSubmenu (title, std::move (submenu), any);
                break;
            }
            case menus::Dynamic::theme:
                addSubmenu (title, buildThemeMenu(), true);
                break;
            case menus::Dynamic::layout:
                addSubmenu (title, buildLayoutMenu(), true);
                break;
            case menus::Dynamic::viewPresets:
                addBuilt (title, actions.viewMenu);
                break;
            case menus::Dynamic::snapshots:
                addBuilt (title, actions.snapshotMenu);
                break;
            case menus::Dynamic::trackPresets:
                addBuilt (title, actions.presetMenu);
                break;
            case menus::Dynamic::language:
            {
                juce::PopupMenu submenu;
                // The codes are stored in the same order as the item ids, so a choice is resolved
                // against the list that was last shown.
                menuLanguages.clear();
                const auto current = getLanguage();
                const auto& languages = availableLanguages();
                for (int i = 0; i < (int) languages.size() && i < maxListItems; ++i)
                {
                    submenu.addItem (languageItemBase + i, juce::String::fromUTF8 (languages[(size_t) i].name), true,
                                     current == languages[(size_t) i].code);
                    menuLanguages.push_back (languages[(size_t) i].code);
                }
                addSubmenu (title, std::move (submenu), true);
                break;
            }
            // Markers go straight into the menu instead of a submenu, up to 60 of them. Their
            // positions are in samples, so 96000 at a rate of 48000 is formatted as 2 seconds.
            case menus::Dynamic::markers:
            {
                const auto& markers = project.session().markers;
                if (! markers.empty())
                    builder.separator();
                for (int i = 0; i < (int) markers.size() && i < maxMarkerItems; ++i)
                {
                    const auto& m = markers[(size_t) i];
                    builder.add (juce::PopupMenu::Item (m.name + "   " + project.formatTimecode ((double) m.pos / project.getSampleRate()))
                                     .setID (markerItemBase + i));
                }
                break;
            }
            case menus::Dynamic::none:
                break;
        }
    }
    // A member of a local object is not moved automatically on return, so without std::move the
    // whole menu would be copied.
    return std::move (builder.menu);
}

// Finds the action from the id range and then tests the index against the current list, so an item
// whose entry has since disappeared does nothing. Ids outside these ranges are ignored here.
void MainMenus::menuItemSelected (int itemId)
{
    if (itemId >= markerItemBase && itemId < markerItemBase + 1000)
    {
        const auto& markers = project.session().markers;
        // Id 1003 means the fourth marker: the transport jumps to the position it has now, not the
        // one it had when the menu was built.
        if (const auto i = (size_t) (itemId - markerItemBase); i < markers.size())
            engine.transport.locate (markers[i].pos);
    }
    else if (itemId >= recentItemBase && itemId < recentItemBase + maxRecentItems)
    {
        const auto lines = recentLines();
        if (const int i = itemId - recentItemBase; i < lines.size())
            actions.openFile (juce::File (lines[i]));
    }
    else if (itemId >= templateItemBase && itemId < templateItemBase + maxListItems)
    {
        actions.newFromTemplate (itemId - templateItemBase);
    }
    else if (itemId >= languageItemBase && itemId < languageItemBase + maxListItems)
    {
        // Choosing the language already in use does nothing.
        if (const auto i = (size_t) (itemId - languageItemBase); i < menuLanguages.size() && menuLanguages[i] != getLanguage())
            changeLanguage (menuLanguages[i]);
    }
    else if (itemId >= callbackItemBase)
    {
        if (const auto i = (size_t) (itemId - callbackItemBase); i < menuCallbacks.size())
            juce::MessageManager::callAsync (menuCallbacks[i]);
    }
}

// Stores the action and returns the id that leads back to it: the first one stored gets 100000,
// the next 100001.
int MainMenus::addCallback (std::function<void()> action)
{
    menuCallbacks.push_back (std::move (action));
    return callbackItemBase + (int) menuCallbacks.size() - 1;
}

void MainMenus::addAction (juce::PopupMenu& menu, const juce::String& text, bool ticked, std::function<void()> action)
{
    menu.addItem (addCallback (std::move (action)), text, true, ticked);
}

juce::PopupMenu MainMenus::buildThemeMenu()
{
    juce::PopupMenu menu;
    const auto current = theme::currentThemeId();
    // The theme id is captured by value, since the entry it comes from is gone when the item is
    // chosen.
    for (const auto& entry : theme::listThemes())
        addAction (menu, entry.name, entry.id == current, [id = entry.id] { theme::applyTheme (id); });

    menu.addSeparator();
    addAction (menu, TRANS ("Colori del tema..."), false, actions.openThemeEditor);
    return menu;
}

juce::PopupMenu MainMenus::buildLayoutMenu()
{
    juce::PopupMenu menu;
    // Without a layoutPreset callback the value is -1, which matches no index, so no preset is
    // ticked.
    const int current = actions.layoutPreset != nullptr ? actions.layoutPreset() : -1;
    for (int i = 0; i < (int) layoutPresets.size(); ++i)
        addAction (menu, TRANS (layoutPresets[(size_t) i].label), current == i, [set = actions.setLayout, i] {
            if (set != nullptr)
                set (i);
        });
    return menu;
}

} // namespace vesk
