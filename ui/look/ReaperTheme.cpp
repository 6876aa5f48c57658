/*
 * Turns a REAPER theme, as plain text or inside a zip, into a Palette. loadReaperTheme fetches the
 * text, parseReaperColours picks the whole-number keys of one section out of it, and
 * paletteFromReaper assigns them to roles, testing most candidates for brightness, vividness or
 * contrast first. No state is kept between calls, and the caller's palette is assigned only after
 * every earlier step has succeeded.
 */
#include "ui/look/ReaperTheme.h"

#include "base/RegularFile.h"
#include "ui/look/Contrast.h"

#include <optional>

namespace vesk::theme
{
namespace
{
const juce::Colour black (0xff000000u), white (0xffffffffu);

// This cut decides which fallback text colour is used and whether derived shades are darkened or
// brightened.
bool isLight (juce::Colour colour)   { return relativeLuminance (colour) > 0.3f; }

bool sameClass (juce::Colour a, juce::Colour b)   { return isLight (a) == isLight (b); }

/** The colour of a key when the map holds it. */
std::optional<juce::Colour> colourOf (const ReaperColours& colours, const char* key)
{
    // parseReaperColours stores its keys in lower case, so a key passed here with a capital letter
    // would never match.
    if (const auto it = colours.find (key); it != colours.end())
        return colourFromColorref (it->second);
    return std::nullopt;
}

// A REAPER theme is some tens of kilobytes.
constexpr juce::int64 maxThemeBytes = 1024 * 1024;

juce::String tooLarge()
{
    return TRANS ("Il tema supera 1 MB: non e' un tema di Reaper.");
}

/** The theme entry of an archive: the first ".reapertheme" at the top, else the first
    anywhere; -1 when there is none. */
int themeEntryIndex (const juce::ZipFile& zip)
{
    int nested = -1;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry (i)->filename;
        if (! name.endsWithIgnoreCase (".reapertheme"))
            continue;
        // Either separator marks a nested entry, as names may be stored with backslashes.
        if (! name.containsChar ('/') && ! name.containsChar ('\\'))
            return i;
        // The search goes on after a nested hit, because a later top-level entry still wins: with
        // "a/x.ReaperTheme" at 0 and "y.ReaperTheme" at 1 the result is 1.
        if (nested < 0)
            nested = i;
    }
    return nested;
}
} // namespace

juce::Colour colourFromColorref (int value)
{
    // For example 3809296 is 0x3a2010: red 0x10, green 0x20, blue 0x3a. The masks also make
    // negative values usable: -1 gives white.
    return juce::Colour ((juce::uint8) (value & 0xff), (juce::uint8) ((value >> 8) & 0xff),
                         (juce::uint8) ((value >> 16) & 0xff), (juce::uint8) 0xff);
}

ReaperColours parseReaperColours (const juce::String& text)
{
    ReaperColours colours;
    bool inside = false;
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();
        if (line.startsWithChar ('['))
        {
            // Any other header closes the section again, so keys of the same name elsewhere in the
            // file are not picked up.
            inside = line.equalsIgnoreCase ("[color theme]");
            continue;
        }
        if (! inside)
            continue;

        const int equals = line.indexOfChar ('=');
        // Drops lines without '=' (-1) and lines with nothing before it (0).
        if (equals < 1)
            continue;
        const auto value = line.substring (equals + 1).trim();
        // Values with other characters, such as font names or decimals, are skipped rather than
        // read as 0, which would pass for black.
        if (value.isNotEmpty() && value.containsOnly ("-0123456789"))
            colours[line.substring (0, equals).trim().toLowerCase()] = value.getIntValue();
    }
    return colours;
}

Palette paletteFromReaper (const ReaperColours& colours, const juce::String& name)
{
    // Roles not assigned below keep the dark palette's colours: the playhead in every case, and on
    // a dark panel also accent, green, yellow and solo.
    auto palette = darkPalette();
    palette.name = name;

    auto base = palette.panel;
    // The first key present wins untested, since the panel is the reference that the later
    // candidates are measured against.
    for (const char* key : { "col_mixerbg", "col_tracklistbg", "col_main_bg2" })
        if (const auto c = colourOf (colours, key))
        {
            base = *c;
            break;
        }
    const bool light = isLight (base);

    // The first candidate at 7:1 wins; below that the best one at 4.5:1 or more.
    auto text = juce::Colour (light ? 0xff15171bu : 0xffe9ebefu);
    // With ratios 5.0, 4.7 and 8.1 the first is kept for now, the second is ignored and the third
    // ends the search. If none reaches 4.5, the built-in near-black or near-white stays.
    float bestRatio = 0.0f;
    for (const char* key : { "col_main_text", "col_main_text2", "col_toolbar_text", "col_mi_label", "genlist_fg", "col_tcp_text" })
    {
        const auto c = colourOf (colours, key);
        if (! c)
            continue;
        const float ratio = contrastRatio (*c, base);
        if (ratio >= 7.0f)
        {
            text = *c;
            break;
        }
        if (ratio >= 4.5f && ratio > bestRatio)
        {
            text = *c;
            bestRatio = ratio;
        }
    }
    const auto dim = text.interpolatedWith (base, 0.45f);

    auto selection = palette.blue;
    for (const char* key : { "genlist_selbg", "col_seltrack", "col_main_text2", "col_toolbar_text_on" })
    {
        const auto c = colourOf (colours, key);
        // Greys and very dark colours are passed over, as they would hardly read as a selection.
        if (c && c->getSaturation() > 0.3f && c->getBrightness() > 0.25f)
        {
            selection = *c;
            break;
        }
    }
    // Steps away from the panel's brightness. The cap of eight ends the loop even if the ratio is
    // never reached.
    for (int i = 0; i < 8 && contrastRatio (selection, base) < 1.6f; ++i)
        selection = light ? selection.darker (0.15f) : selection.brighter (0.15f);
    // Runs after the panel test and only darkens, so where the two aims conflict, white text on
    // the selection takes precedence.
    for (int i = 0; i < 8 && contrastRatio (selection, white) < 3.0f; ++i)
        selection = selection.darker (0.15f);

    // Track colours of the other brightness class than the panel are not used.
    auto lane = base.interpolatedWith (black, light ? 0.06f : 0.3f);
    // The arrange background is tried only when the first track colour is missing or of the other
    // class; failing both, the shaded panel stays.
    if (const auto c = colourOf (colours, "col_tr1_bg"); c && sameClass (*c, base))
        lane = *c;
    else if (const auto a = colourOf (colours, "col_arrangebg"); a && sameClass (*a, base))
        lane = *a;

    auto laneAlt = light ? lane.darker (0.04f) : lane.brighter (0.06f);
    // A second colour equal to the lane would make alternate tracks look alike, so the derived
    // shade is kept in that case.
    if (const auto c = colourOf (colours, "col_tr2_bg"); c && sameClass (*c, base) && *c != lane)
        laneAlt = *c;

    // The theme's own grid colour replaces this one only if it differs enough from the lane to be
    // seen.
    auto grid = lane.interpolatedWith (text, 0.09f);
    if (const auto c = colourOf (colours, "arrange_vgrid");
        c && sameClass (*c, base) && *c != lane && contrastRatio (*c, lane) > 1.08f)
        grid = *c;

    palette.bg = base.interpolatedWith (black, light ? 0.14f : 0.45f);
    palette.panel = base;
    palette.panelHi = base.interpolatedWith (text, 0.07f);
    palette.panelTop = base.interpolatedWith (text, 0.035f);
    palette.lane = lane;
    palette.laneAlt = laneAlt;
    palette.grid = grid;
    palette.border = base.interpolatedWith (text, 0.12f);
    palette.text = text;
    palette.dim = dim;
    palette.blue = selection;
    palette.muteCol = selection;
    // The light panel gets fixed, deeper signal colours, because the dark palette's paler ones
    // would stand out less on it.
    if (light)
    {
        palette.accent = juce::Colour (0xffe03a28u);
        palette.green = juce::Colour (0xff1f9d55u);
        palette.yellow = juce::Colour (0xffc98a00u);
        palette.soloCol = juce::Colour (0xffd9a100u);
    }
    return palette;
}

bool loadReaperTheme (const juce::File& file, Palette& palette, juce::String& error)
{
    auto name = file.getFileNameWithoutExtension();
    if (! file.existsAsFile())
    {
        error = TRANS ("File non trovato.");
        return false;
    }
    if (! isRegularFile (file))
    {
        error = TRANS ("Non e' un file normale: ") + file.getFullPathName();
        return false;
    }

    juce::String text;
    // The content decides, not the extension: a file in which no zip entries are found is read as
    // text below.
    juce::ZipFile zip (file);
    if (zip.getNumEntries() > 0)
    {
        const int index = themeEntryIndex (zip);
        if (index < 0)
        {
            error = TRANS ("Lo zip non contiene un file .ReaperTheme.");
            return false;
        }
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
        if (stream == nullptr)
        {
            error = TRANS ("Impossibile leggere il tema.");
            return false;
        }
        // Read up to one byte past the limit: an entry that inflates beyond any theme is
        // refused without being held.
        juce::MemoryBlock data;
        stream->readIntoMemoryBlock (data, maxThemeBytes + 1);
        // Exactly 1048576 bytes still pass. The limit also keeps the size within int for the
        // conversion below.
        if ((juce::int64) data.getSize() > maxThemeBytes)
        {
            error = tooLarge();
            return false;
        }
        text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
        const auto entryName = zip.getEntry (index)->filename.replaceCharacter ('\\', '/');
        // The theme inside names the palette, not the archive: "Themes/Night_unpacked.ReaperTheme"
        // becomes "Night".
        name = entryName.fromLastOccurrenceOf ("/", false, false)
                   .upToLastOccurrenceOf (".", false, false)
                   .replace ("_unpacked", "")
                   .replace (" unpacked", "");
    }
    else
    {
        const auto read = readRegularText (file, maxThemeBytes, text);
        if (read != FileRead::ok)
        {
            error = read == FileRead::tooLarge ? tooLarge() : TRANS ("Impossibile leggere il tema.");
            return false;
        }
    }

    const auto colours = parseReaperColours (text);
    // Without this test, a text that has no usable colours would yield the plain dark palette
    // under a new name and count as a success.
    if (colours.empty())
    {
        error = TRANS ("Il file non e' un tema di Reaper (nessun colore trovato).");
        return false;
    }
    palette = paletteFromReaper (colours, name);
    return true;
}

} // namespace vesk::theme
