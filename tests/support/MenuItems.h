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

} // namespace vesk::test
