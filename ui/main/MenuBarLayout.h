#pragma once

#include <vector>

namespace vesk::menus
{

/** The submenus and item lists of the menu bar that are not command items. */
enum class Dynamic
{
    none,
    templates,   // "Nuovo da modello"
    recent,      // "Apri recente"
    theme,       // "Tema"
    layout,      // "Layout"
    language,    // "Lingua / Language"
    markers,     // the session's markers, after a separator
    viewPresets, // "Preset di vista e visibilita' delle tracce"
    snapshots,   // "Snapshot del mixer"
    trackPresets // "Preset di traccia"
};

/** One row of a menu: a command item (its id), a separator, or a dynamic part. */
struct Entry
{
    int command = 0;
    Dynamic dynamic = Dynamic::none;

    bool isSeparator() const noexcept { return command == 0 && dynamic == Dynamic::none; }
};

struct Menu
{
    const char* name;   // Italian; shown translated
    std::vector<Entry> entries;
};

/** The nine menus in bar order (File, Modifica, Traccia, Strumenti, Marker, ZEV,
    Trasporto, Vista, Aiuto). A command item shows only while its command is registered;
    separators never lead, trail or double up. */
const std::vector<Menu>& menuBar();

/** The title of a dynamic submenu (Italian), empty for the marker list. */
const char* submenuTitle (Dynamic dynamic);

} // namespace vesk::menus
