#pragma once

#include "ui/look/Palette.h"

#include <functional>
#include <vector>

namespace vesk::theme
{

/** A theme the user can choose: the id stored under "theme", the display name and the
    palette. A plain value. */
struct ThemeEntry
{
    juce::String id;
    juce::String name;
    Palette palette;
};

/** The themes in menu order: "dark", "light", "contrast", "contrast-colour", then "custom"
    while "theme.custom" is not empty, then "default5". Built anew at every call, so a
    custom palette just saved is listed at once; names are translated, but "Default 5". */
std::vector<ThemeEntry> builtinThemes();

/** The same list, under the name the settings panel and the theme editor use. */
std::vector<ThemeEntry> listThemes();

/** The stored theme id ("dark" when none); an old "reaper-default-50" reads "default5". */
juce::String currentThemeId();

/** Applies the listed theme of that id (exact comparison), stores the id, saves the
    settings and calls themeChangedHook. An id that is not listed returns false and
    changes nothing. Message thread. */
bool applyTheme (const juce::String& id);

/** Applies the stored theme at start-up, after the translations are installed. "dark"
    applies nothing (the colour table starts dark); an id that is not listed leaves the
    dark colours and stores "dark" for the store's delayed save. Message thread. */
void applyStartupTheme();

/** Called after every successful theme switch; the main component sets it to rebuild its
    menus and clears it when it goes. Message thread. */
inline std::function<void()> themeChangedHook;

} // namespace vesk::theme
