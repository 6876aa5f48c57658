// The step that checks the colour themes: the REAPER theme import (colour decoding,
// sections, key mapping, readability, files and archives), the coloured high-contrast
// theme, the theme editor's derivation, the palette's JSON form and applying a palette to
// the colour table and the components on the desktop. It leaves the table as it found it.

#include "selftest/SelfTest.h"

#include "ui/look/Contrast.h"
#include "ui/look/Palette.h"
#include "ui/look/ReaperTheme.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeEditor.h"
#include "ui/look/ThemeList.h"

#include <cmath>

using namespace vesk;
using namespace vesk::theme;

namespace
{
// The nine keys between [color theme] and [other] are the ones that count. ui_img stands before
// the section, and the second col_mixerbg=1 after it would overwrite the panel grey if the reader
// ran past the section's end. Values are decimal COLORREFs, so 3355443 is 0x333333, a grey of 51.
// The negative col_main_bg has its top byte set, which the decoder has to ignore. col_main_text is
// deliberately darker than the panel: 2236958 is 0x22221E, or red 30, green 34, blue 34.
const char* const reaperThemeText = "[REAPER]\n"
                                    "ui_img=x\n"
                                    "[color theme]\n"
                                    "col_mixerbg=3355443\n"
                                    "col_main_text2=9211020\n"
                                    "col_main_text=2236958\n"
                                    "col_tr1_bg=4342338\n"
                                    "col_tr2_bg=4539717\n"
                                    "arrange_vgrid=4605510\n"
                                    "genlist_selbg=6840646\n"
                                    "col_main_bg=-2135838293\n"
                                    "col_arrangebg=4539717\n"
                                    "[other]\n"
                                    "col_mixerbg=1\n";

// Compares channel by channel, so a tolerance of 2 lets red, green and blue each be off by 2.
// Alpha is not looked at.
bool within (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

// Runs over the table's whole index range with exact equality, derived entries included, which is
// what lets the end of the step claim a full restore.
bool sameTable (const ColourTable& a, const ColourTable& b)
{
    for (int i = 0; i < ColourTable::numEntries; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Builds an archive in which the theme is the second entry, behind an image, so a loader has to
// find it by its name. Returns false when the file can't be opened or written.
bool writeZip (const juce::File& file, const juce::String& themeText)
{
    // The builder owns the streams it is given and reads them in writeToStream, not in addEntry.
    juce::ZipFile::Builder builder;
    const auto now = juce::Time::getCurrentTime();
    // The memory block is a temporary that dies at the end of this statement. The true makes the
    // stream keep its own copy; without it the builder would later read freed memory.
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("not really a png", 16), true), 5, "Prova_unpacked/tcp_bg.png", now);
    // Converted to UTF-8 first, so that size() below counts bytes and not characters.
    const auto text = themeText.toStdString();
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (text.data(), text.size()), true), 5,
                      "Prova_unpacked.ReaperTheme", now);
    // This stream appends to a file that already exists, so the caller empties the folder
    // beforehand.
    juce::FileOutputStream out (file);
    return out.openedOk() && builder.writeToStream (out, nullptr);
}
} // namespace

// The order matters: the parsed colours feed the palettes, the palettes feed the file and JSON
// checks, and the live colour table is touched last, between a snapshot and its restore.
void SelfTest::stepTheme()
{
    // A full copy taken before anything can change the table; the last expectation compares
    // against it.
    const auto tableBefore = colourTable;

    // A COLORREF keeps red in the lowest byte, so 0xFF is red and 0xFF0000 is blue, the reverse of
    // the usual RGB order. In 0x8000FF00 the 0x80 must leave the result plain green.
    expect (colourFromColorref (0xFF) == juce::Colour (255, 0, 0) && colourFromColorref (0xFF0000) == juce::Colour (0, 0, 255)
                && colourFromColorref ((int) 0x8000FF00u) == juce::Colour (0, 255, 0),
            "tema Reaper: COLORREF letto come BGR, byte alti ignorati");

    // The value 3355443 proves that the first col_mixerbg was kept, and the count of nine that no
    // neighbouring section leaked in.
    const auto colours = parseReaperColours (reaperThemeText);
    const auto mixerBg = colours.find ("col_mixerbg");
    expect (colours.size() == 9 && mixerBg != colours.end() && mixerBg->second == 3355443 && colours.count ("ui_img") == 0,
            "tema Reaper: legge solo la sezione [color theme] (" + juce::String ((int) colours.size()) + " chiavi)");

    const auto h = colourContrastPalette();
    // Kept in a variable because the message reports the measured ratio too.
    const auto textOnPanel = contrastRatio (h.text, h.panel);
    expect (textOnPanel >= 12.0f && contrastRatio (h.dim, h.panel) >= 7.0f && contrastRatio (h.text, h.panelHi) >= 7.0f
                && contrastRatio (h.border, h.panel) >= 7.0f && contrastRatio (h.accent, h.panel) >= 4.5f
                && contrastRatio (h.green, h.lane) >= 7.0f,
            "tema alto contrasto colorato: testo, bordi e accenti molto leggibili (testo " + juce::String (textOnPanel, 1) + ")");

    // The arguments after the palette are a hue turn, a saturation factor and a brightness offset,
    // so 0, 1, 0 is the neutral setting. Accent and background may move by 2 levels per channel;
    // the text has to match exactly.
    const auto same = ThemeEditor::derivePalette (h, 0.0f, 1.0f, 0.0f);
    expect (within (same.accent, h.accent, 2) && within (same.bg, h.bg, 2) && same.text == h.text,
            "editor colori: nessuna variazione lascia il tema com'e'");

    // Saturation is neutral at 1, so 0 drains the colour completely. The small limit of 0.02
    // replaces an exact comparison with zero.
    const auto grey = ThemeEditor::derivePalette (h, 0.0f, 0.0f, 0.0f);
    expect (grey.accent.getSaturation() < 0.02f && grey.blue.getSaturation() < 0.02f, "editor colori: saturazione a zero = tutto grigio");

    // JUCE hues run from 0 to 1, so a turn of 120 degrees shows up as a difference of about 1/3,
    // or 2/3 when the hue wraps past 1. Both are above 0.2, so the wrap needs no special case.
    const auto turned = ThemeEditor::derivePalette (h, 120.0f, 1.0f, 0.0f);
    expect (std::abs (turned.accent.getHue() - h.accent.getHue()) > 0.2f && turned.text == h.text,
            "editor colori: la tinta ruota i colori ma non il bianco");

    // The background must gain more than 0.1 of the 0.15 asked for, while the text and the accent
    // stay where they were.
    const auto brighter = ThemeEditor::derivePalette (h, 0.0f, 1.0f, 0.15f);
    expect (brighter.bg.getBrightness() > h.bg.getBrightness() + 0.1f && brighter.text == h.text && within (brighter.accent, h.accent, 2),
            "editor colori: la luminosita' sposta solo i fondi");

    // The second derivation starts from the result of the first, not from h. The tolerance is 4,
    // twice that of a single pass, because two conversions can each shift a channel.
    const auto back = ThemeEditor::derivePalette (ThemeEditor::derivePalette (h, 40.0f, 1.0f, 0.0f), -40.0f, 1.0f, 0.0f);
    expect (within (back.blue, h.blue, 4), "editor colori: le variazioni si compongono e si annullano");

    // This round trip stays in memory as a var; the one through JSON text comes further down.
    expect (Palette::fromVar (h.toVar()).green == h.green, "editor colori: la palette si salva e si rilegge");

    // With the variable unset nothing is drawn. When it is set, its value is the path of the
    // picture to write, and no expectation depends on the result.
    const auto editorPicture = juce::SystemStats::getEnvironmentVariable ("ADR_SNAPSHOT_THEMEEDIT", {});
    if (editorPicture.isNotEmpty())
    {
        ThemeEditor editor;
        // The size has to be set before the snapshot, which takes its area from the local bounds.
        editor.setSize (440, 640);
        writePicture (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), editorPicture);
    }

    bool listed = false;
    // Matches the id and not the displayed name.
    for (auto& entry : builtinThemes())
        listed = listed || entry.id == "contrast-colour";
    expect (listed, "tema alto contrasto colorato: presente nell'elenco dei temi");

    const auto dark = darkPalette();
    const auto prova = paletteFromReaper (colours, "Prova");
    // Same theme with light tracks: 13027012 decodes to red 196, green 198, blue 198, while the
    // mixer panel stays at 51.
    auto mixed = colours;
    mixed["col_tr1_bg"] = 13027012;
    mixed["col_tr2_bg"] = 12236984;
    mixed["col_arrangebg"] = 12632254;
    const auto misto = paletteFromReaper (mixed, "Misto");
    // A light theme reduced to two keys: 14737632 is a grey of 224 for the panel and 2105376 a
    // grey of 32 for the text.
    const auto luce = paletteFromReaper ({ { "col_mixerbg", 14737632 }, { "col_main_text", 2105376 } }, "Luce");
    // No keys at all, the case in which the dark palette has to come through.
    const auto vuoto = paletteFromReaper ({}, "Vuoto");

    // Exact values, taken over without correction: 3355443 gives 51, 4342338 gives 66 and 4539717
    // gives 69.
    expect (prova.panel == juce::Colour (51, 51, 51) && prova.lane == juce::Colour (66, 66, 66) && prova.laneAlt == juce::Colour (69, 69, 69),
            "tema Reaper: pannello e tracce presi dal tema");
    // The theme's own text is about 34 on a panel of 51, far too close to read, so a ratio of 4.5
    // is reached only if the import corrects it.
    const auto provaText = contrastRatio (prova.text, prova.panel);
    expect (provaText >= 4.5f && contrastRatio (prova.dim, prova.panel) >= 2.0f,
            "tema Reaper: testo leggibile sul pannello (contrasto " + juce::String (provaText, 1) + ")");
    // The selection colour is bounded on both sides: too dark and it sinks into the panel, too
    // light and white text on it is lost. Differing from the dark palette's blue shows that the
    // fallback was not used.
    expect (prova.blue != dark.blue && contrastRatio (prova.blue, prova.panel) >= 1.5f && contrastRatio (prova.blue, juce::Colours::white) >= 3.0f,
            "tema Reaper: accento dal colore di selezione, visibile sul pannello e con testo bianco leggibile");
    // The light lanes of about 190 would come out well above 0.5, so passing means the import
    // turned them down.
    expect (misto.lane.getPerceivedBrightness() < 0.5f && misto.laneAlt.getPerceivedBrightness() < 0.5f,
            "tema Reaper: tracce chiare su pannelli scuri non usate");
    expect (luce.text.getPerceivedBrightness() < 0.5f && contrastRatio (luce.text, luce.panel) >= 4.5f, "tema Reaper: tema chiaro con testo scuro");
    expect (vuoto.panel == dark.panel, "tema Reaper: senza chiavi resta il tema scuro");

    // Theme files, written here and removed afterwards.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("adr_theme_test");
    // Clears what an interrupted run may have left, including an old archive that the zip writer
    // would otherwise append to.
    folder.deleteRecursively();
    folder.createDirectory();
    // The file names are part of the checks, since a loaded palette is named after its file
    // without the extension.
    const auto zip = folder.getChildFile ("Prova.ReaperThemeZip");
    const auto plain = folder.getChildFile ("Semplice.ReaperTheme");
    const auto broken = folder.getChildFile ("Rotto.ReaperTheme");
    writeZip (zip, reaperThemeText);
    plain.replaceWithText (reaperThemeText);
    broken.replaceWithText ("questo non e' un tema");

    // One palette and one error string serve the three loads, so the change of name from Prova to
    // Semplice shows that the second load really replaced the first.
    auto loaded = dark;
    juce::String error;
    const bool zipLoaded = loadReaperTheme (zip, loaded, error);
    // The name must come from the archive, Prova, and not from the entry inside it,
    // Prova_unpacked.
    expect (zipLoaded && loaded.panel == prova.panel && loaded.name == "Prova", "tema Reaper: zip caricato (nome '" + loaded.name + "')");
    const bool plainLoaded = loadReaperTheme (plain, loaded, error);
    expect (plainLoaded && loaded.name == "Semplice", "tema Reaper: file .ReaperTheme semplice caricato");
    const bool brokenLoaded = loadReaperTheme (broken, loaded, error);
    // A failed load has to say why as well as return false.
    expect (! brokenLoaded && error.isNotEmpty(), "tema Reaper: file non valido rifiutato (" + error + ")");
    folder.deleteRecursively();

    // Goes through actual text, as a saved file would, and then demands exact equality of colours
    // and name.
    const auto text = juce::JSON::toString (prova.toVar(), false, 15);
    const auto reread = Palette::fromVar (juce::JSON::parse (text));
    expect (reread.panel == prova.panel && reread.text == prova.text && reread.blue == prova.blue && reread.name == "Prova",
            "tema: palette salvata e riletta identica");

    // Applying: the table's colours and the components that use them follow, foreign
    // colours stay, and the previous palette brings everything back.
    Palette current;
    current.name = dark.name;
    // Relies on a palette and the table using the same index for the same colour. It has to run
    // before light.apply(), as it holds the way back.
    for (int i = 0; i < Palette::numColours; ++i)
        current[i] = colourTable[i];

    // Stands for a colour set by somebody else, which must not be mistaken for one of the theme's.
    const juce::Colour foreign (0xff123456u);
    juce::Component parent;
    juce::Label label;
    // The label stores the colour's value, not a link to the table, so after a change of theme it
    // follows only if apply() rewrites it.
    label.setColour (juce::Label::textColourId, colourTable.dim);
    label.setColour (juce::Label::backgroundColourId, foreign);
    parent.addChildComponent (label);
    // apply() reaches components through the desktop, so the parent has to be on it. Neither
    // component is made visible, so no window shows.
    parent.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    // Read before the change and used twice: it must differ under the light palette and return
    // with the old one.
    const auto deepBefore = colourTable.bgDeep;

    const auto light = lightPalette();
    light.apply();
    expect (colourTable.bg == light.bg && colourTable.bgDeep != deepBefore, "tema: apply aggiorna i token e i derivati");
    expect (label.findColour (juce::Label::textColourId) == colourTable.dim && label.findColour (juce::Label::backgroundColourId) == foreign,
            "tema: i colori dei componenti seguono il tema, quelli estranei no");

    // Compares with tableBefore entry by entry, so a derived colour that failed to come back is
    // caught even though the palette doesn't carry it.
    current.apply();
    expect (colourTable.bg == current.bg && colourTable.bgDeep == deepBefore && label.findColour (juce::Label::textColourId) == current.dim
                && sameTable (colourTable, tableBefore),
            "tema: tema precedente ripristinato");
    // Stays on the desktop until here because the label has to be found by both calls of apply().
    parent.removeFromDesktop();
}
