#pragma once

#include "ui/look/Palette.h"

#include <map>

namespace vesk::theme
{

/** REAPER colour keys (trimmed, lower case) to their decimal values. */
using ReaperColours = std::map<juce::String, int>;

/** A Windows COLORREF as an opaque colour: red in the lowest byte, then green and blue;
    the highest byte is ignored. */
juce::Colour colourFromColorref (int value);

/** The numeric keys of the "[color theme]" section (any case) of a REAPER theme text;
    other sections are skipped and a later line replaces an earlier one. */
ReaperColours parseReaperColours (const juce::String& text);

/** A palette named name, made from a REAPER colour map: panel and track colours from the
    theme where they suit its panel, the most readable text it offers, its selection
    colour as accent when vivid enough (made to stand out from the panel and to carry
    white text), the rest derived. Keys that are missing leave the dark palette's choice. */
Palette paletteFromReaper (const ReaperColours& colours, const juce::String& name);

/** Reads a ".ReaperTheme" text or a ".ReaperThemeZip" archive (read in memory, never
    unpacked) into palette, named after the theme file. On failure returns false, sets
    error to an Italian sentence and leaves palette as it was. Any thread. */
bool loadReaperTheme (const juce::File& file, Palette& palette, juce::String& error);

} // namespace vesk::theme
