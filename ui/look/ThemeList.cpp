/*
 * Builds the list of themes and switches between them. Applying an id, at start-up or after an
 * edited palette is stored, rebuilds that list, looks the id up and puts the entry's palette in
 * force. What lasts between calls is two settings keys, the chosen id and the custom palette as
 * JSON text, so the text must be written before "custom" can be applied.
 */
#include "ui/look/ThemeList.h"

#include "base/BoundedJson.h"
#include "base/Settings.h"

namespace vesk::theme
{

std::vector<ThemeEntry> builtinThemes()
{
    std::vector<ThemeEntry> themes {
        { "dark", TRANS ("Scuro"), darkPalette() },
        { "light", TRANS ("Chiaro"), lightPalette() },
        { "contrast", TRANS ("Alto contrasto"), contrastPalette() },
        { "contrast-colour", TRANS ("Alto contrasto colorato"), colourContrastPalette() },
    };

    if (const auto custom = settings::read (settings::themeCustom); custom.isNotEmpty())
    {
        // Text that does not parse within bounds gives the default palette, logged once.
        const auto value = parseBoundedJson (custom);
        // The list is rebuilt at each call, so the last unreadable text is remembered: the same
        // text is not reported again, a different one is.
        static juce::String logged;
        if (! value.isObject() && custom != logged)
        {
            logged = custom;
            juce::Logger::writeToLog ("Tema personalizzato illeggibile (theme.custom): uso i colori predefiniti");
        }
        themes.push_back ({ "custom", TRANS ("Personalizzato"), Palette::fromVar (value) });
    }

    themes.push_back ({ "default5", "Default 5", default5Palette() });
    return themes;
}

std::vector<ThemeEntry> listThemes()
{
    return builtinThemes();
}

juce::String currentThemeId()
{
    const auto id = settings::read (settings::theme);
    return id == "reaper-default-50" ? juce::String ("default5") : id;
}

bool applyTheme (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto& entry : builtinThemes())
    {
        if (entry.id != id)
            continue;

        // The colours change before the hook runs, so what it rebuilds finds the new palette in
        // force.
        entry.palette.apply();
        settings::write (settings::theme, id);
        if (themeChangedHook != nullptr)
            themeChangedHook();
        return true;
    }
    return false;
}

void applyStartupTheme()
{
    const auto id = currentThemeId();
    if (id == "dark")
        return;

    // applyTheme stores the id it is given, so a stored "reaper-default-50" becomes "default5"
    // here.
    if (! applyTheme (id))
        settings::writeWithoutSaving (settings::theme, "dark");
}

void Palette::saveAsCustom() const
{
    // Stored without saving: applyTheme saves both keys at once.
    settings::writeWithoutSaving (settings::themeCustom, juce::JSON::toString (toVar(), false, 15));
    applyTheme ("custom");
}

} // namespace vesk::theme
