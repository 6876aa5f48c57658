#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vesk::theme
{

/** A theme's colours: a display name and the 17 colours that become entries 0..16 of
    the colour table. A plain value. */
struct Palette
{
    juce::String name;
    juce::Colour bg, panel, panelHi, panelTop, lane, laneAlt, grid, border, text, dim,
                 accent, blue, playhead, green, yellow, muteCol, soloCol;

    static constexpr int numColours = 17;

    /** The colour at a table position 0..16 (field order). */
    juce::Colour& operator[] (int index);
    const juce::Colour& operator[] (int index) const;

    /** Makes this palette current: copies its colours into the colour table, derives
        entries 17..19 and 28..31, pushes the table into the application's look-and-feel
        and re-colours the per-component colour overrides of every window on the desktop.
        Message thread. */
    void apply() const;

    /** The JSON object form: "name" and the 17 colour keys in field order, each colour as
        8 upper-case hex digits AARRGGBB. */
    juce::var toVar() const;

    /** Reads the object form. Anything but an object gives the dark palette; absent keys
        keep the dark palette's values and other keys are ignored. A colour text is read
        as hex digits whose low 32 bits are AARRGGBB, so six digits give alpha 00. */
    static Palette fromVar (const juce::var& value);

    /** Stores this palette as the user's own theme ("theme.custom") and switches to the
        theme "custom", which applies it (with the theme list, ThemeList.cpp). Message thread. */
    void saveAsCustom() const;
};

/** The built-in palettes: "Scuro", "Chiaro", "Alto contrasto", "Alto contrasto
    colorato" and "Default 5" (the last one read from its stored object form). */
Palette darkPalette();
Palette lightPalette();
Palette contrastPalette();
Palette colourContrastPalette();
Palette default5Palette();

/** The 24 theme-dependent table entries, in table order: 0..19, then 28..31. */
std::vector<juce::Colour> snapshotColours();

/** Replaces, in the component and all its children, every colour override ("jcclr_"
    property) that equals one of the old colours by the new colour at the same position,
    when that one differs. The first matching position counts. Message thread. */
void remapColourOverrides (juce::Component& component, const std::vector<juce::Colour>& oldColours,
                           const std::vector<juce::Colour>& newColours);

} // namespace vesk::theme
