#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{

/** The first item of menu (not of its submenus) with that text, or null. */
inline const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

/** The submenu of the item with that title, or an empty menu. */
inline juce::PopupMenu submenuOf (const juce::PopupMenu& menu, const juce::String& title)
{
    const auto* item = findItem (menu, title);
    return item != nullptr && item->subMenu != nullptr ? *item->subMenu : juce::PopupMenu();
}

/** The command item of menu (not of its submenus) for a command id, as the menu shows it
    now, or an empty item with id 0. */
inline juce::PopupMenu::Item commandItem (const juce::PopupMenu& menu, int commandId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == commandId && it.getItem().commandManager != nullptr)
            return it.getItem();
    return {};
}

/** Chooses a command item as the menu bar does: the command runs through its manager. */
inline bool choose (const juce::PopupMenu::Item& item)
{
    if (item.commandManager == nullptr)
        return false;
    juce::ApplicationCommandTarget::InvocationInfo info (item.itemID);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
    return item.commandManager->invoke (info, false);
}

} // namespace vesk::test
