// Reading REAPER colour themes: colour decoding, the colour section, the mapping onto a
// palette with its readability rules, and theme files and ZIP archives written here.

#include "support/TestEnvironment.h"
#include "support/TestFifo.h"
#include "ui/look/Contrast.h"
#include "ui/look/ReaperTheme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::theme;

namespace
{
juce::String hex (juce::Colour c) { return c.toDisplayString (true); }

// Nine keys stand in the colour section. The ui_img line before it and the second col_mixerbg
// after it belong to other sections, so a parser that ignored section ends would return 1 for
// col_mixerbg instead of 3355443.
const char* const exampleTheme = "[REAPER]\nui_img=x\n[color theme]\ncol_mixerbg=3355443\ncol_main_text2=9211020\n"
                                 "col_main_text=2236958\ncol_tr1_bg=4342338\ncol_tr2_bg=4539717\narrange_vgrid=4605510\n"
                                 "genlist_selbg=6840646\ncol_main_bg=-2135838293\ncol_arrangebg=4539717\n[other]\n"
                                 "col_mixerbg=1\n";

const juce::Colour white (0xffffffffu);

// Creates the folder on each call, which does no harm when it exists, so a test can ask for it
// without any set-up order.
juce::File themeFolder()
{
    auto folder = test::testHome().getChildFile ("themes");
    folder.createDirectory();
    return folder;
}

// Packs each pair of path and text as one archive entry. The output stream is closed when the
// function returns, so the caller gets a file whose contents are complete.
juce::File writeZip (const juce::String& name, const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder owns the streams it is given and deletes them. Each stream keeps its own copy of
    // the text's bytes, and 5 is the compression level.
    for (const auto& [path, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 5, path,
                          juce::Time::getCurrentTime());
    const auto file = themeFolder().getChildFile (name);
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
    return file;
}
} // namespace

TEST (ReaperTheme, ColorrefIsRedInTheLowByte)
{
    // 6840646 is 0x686146: the low byte 46 is red, 61 green and 68 blue, giving FF466168. The top
    // byte is ignored, which is why the negative value 0x80B1B1AB still gives an opaque colour.
    const std::pair<int, const char*> cases[] = {
        { 6840646, "FF466168" }, { -2135838293, "FFABB1B1" }, { 0xff, "FFFF0000" }, { 0xff0000, "FF0000FF" },
        { (int) 0x8000ff00u, "FF00FF00" }, { 0, "FF000000" },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (hex (colourFromColorref (value)), expected) << value;
}

TEST (ReaperTheme, ReadsOnlyTheNumericKeysOfTheColourSection)
{
    const auto map = parseReaperColours (exampleTheme);
    // Counts the keys between the [color theme] header and [other]; the duplicate in [other] must
    // neither add an entry nor replace one.
    EXPECT_EQ (map.size(), 9u);
    EXPECT_EQ (map.at ("col_mixerbg"), 3355443);
    EXPECT_EQ (map.at ("col_main_bg"), -2135838293);
    EXPECT_EQ (map.count ("ui_img"), 0u);

    // Any case of the header and keys, CR LF, blanks around; later lines win; values
    // that are not numbers and lines without a key are skipped.
    const auto other = parseReaperColours ("[COLOR Theme]\r\n  Col_A = 12 \r\ncol_a=13\r\ncol_b=12px\r\n=5\r\ncol_c=\r\n"
                                           "[x]\r\ncol_d=1\r\n[color theme]\r\ncol_e=-7");
    // Only col_a and col_e survive. 12px is not a whole number, =5 has no key, col_c has no value,
    // and col_d stands in section [x].
    EXPECT_EQ (other.size(), 2u);
    // Keys are folded to lower case, so Col_A = 12 and col_a=13 are the same key and the later
    // value stays.
    EXPECT_EQ (other.at ("col_a"), 13);
    // Comes from a second [color theme] header, so a section that was left can be entered again.
    // The text also ends without a line break.
    EXPECT_EQ (other.at ("col_e"), -7);

    // A known key outside the colour section does not count. An empty map is a valid result here
    // and not an error.
    EXPECT_TRUE (parseReaperColours ("[REAPER]\ncol_mixerbg=1\n").empty());
}

TEST (ReaperTheme, ContrastFollowsWcag)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21,
    // the highest value possible.
    EXPECT_NEAR (contrastRatio (white, juce::Colour (0xff000000u)), 21.0f, 0.01f);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xff777777u), juce::Colour (0xff777777u)), 1.0f, 1e-6f);
    // Luminance is taken on linear light: 0x80 is about half of full scale as stored but only
    // about 0.22 once the sRGB curve is undone.
    EXPECT_NEAR (relativeLuminance (juce::Colour (0xff808080u)), 0.2159f, 0.0005f);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xff767676u), white), 4.54f, 0.01f);   // the WCAG grey at 4.5:1
}

TEST (ReaperTheme, ExamplePaletteTakesPanelAndTracksKeepsTextReadable)
{
    const auto p = paletteFromReaper (parseReaperColours (exampleTheme), "Prova");
    EXPECT_EQ (p.name, "Prova");
    // Comes from col_mixerbg, 3355443 = 0x333333. The readability checks below are made against
    // this panel colour.
    EXPECT_EQ (hex (p.panel), "FF333333");
    EXPECT_EQ (hex (p.lane), "FF424242");
    EXPECT_EQ (hex (p.laneAlt), "FF454545");
    // col_main_text2 is the grey 8C8C8C, about 3.8:1 on the panel, and col_main_text is darker
    // than the panel itself. Both are passed over for a fixed light text.
    EXPECT_EQ (hex (p.text), "FFE9EBEF") << "neither text key reaches 4.5:1 on the panel";
    EXPECT_GE (contrastRatio (p.text, p.panel), 4.5f);
    EXPECT_NE (p.blue, darkPalette().blue) << "the selection colour is the accent";
    EXPECT_EQ (p.muteCol, p.blue);
    // Two lower bounds hold for the accent: it must stand out from the panel and still carry white
    // text. The theme's FF466168 reaches about 1.9:1 and 6.6:1.
    EXPECT_GE (contrastRatio (p.blue, p.panel), 1.6f);
    EXPECT_GE (contrastRatio (p.blue, white), 3.0f);
    EXPECT_EQ (hex (p.accent), "FFFF5A47") << "dark theme keeps the dark accents";
}

TEST (ReaperTheme, TrackColoursOfTheOtherBrightnessAreNotUsed)
{
    // A changed copy of the example map: the tracks and the arrange background become light greys
    // (around C0) while the panel stays at 333333.
    auto map = parseReaperColours (exampleTheme);
    map["col_tr1_bg"] = 13027012;
    map["col_tr2_bg"] = 12236984;
    map["col_arrangebg"] = 12632254;
    const auto p = paletteFromReaper (map, "Misto");
    // Only the dark side is asserted, not an exact colour: the light track colours must be dropped
    // so that the lanes match the dark panel and its light text.
    EXPECT_LT (p.lane.getPerceivedBrightness(), 0.5f) << hex (p.lane);
    EXPECT_LT (p.laneAlt.getPerceivedBrightness(), 0.5f) << hex (p.laneAlt);
}

TEST (ReaperTheme, LightBaseGivesDarkTextAndLightAccents)
{
    // With just two keys given, the other roles have to be filled in. The bright panel E0E0E0
    // decides that they come from the light side.
    const auto p = paletteFromReaper ({ { "col_mixerbg", 14737632 }, { "col_main_text", 2105376 } }, "Luce");
    EXPECT_EQ (hex (p.panel), "FFE0E0E0");
    // The theme's own text is kept here because, unlike in the example theme, it reaches 4.5:1 on
    // the panel.
    EXPECT_EQ (hex (p.text), "FF202020");
    EXPECT_GE (contrastRatio (p.text, p.panel), 4.5f);
    // This and the next three colours are those of the built-in light palette.
    EXPECT_EQ (hex (p.accent), "FFE03A28");
    EXPECT_EQ (hex (p.green), "FF1F9D55");
    EXPECT_EQ (hex (p.yellow), "FFC98A00");
    EXPECT_EQ (hex (p.soloCol), "FFD9A100");
    EXPECT_GE (contrastRatio (p.blue, white), 3.0f);

    // An empty map still gives a complete palette: the panel is the dark palette's, while the text
    // is the same light fallback as in the example theme, not the dark palette's own FFE0E2E4.
    const auto empty = paletteFromReaper ({}, "Vuoto");
    EXPECT_EQ (hex (empty.panel), "FF3A3D42");
    EXPECT_EQ (hex (empty.text), "FFE9EBEF");
}

TEST (ReaperTheme, LoadsTextAndArchivesAndReportsWhatFails)
{
    const auto folder = themeFolder();
    const auto plain = folder.getChildFile ("Semplice.ReaperTheme");
    plain.replaceWithText (exampleTheme);
    const auto zip = writeZip ("Prova.ReaperThemeZip", { { "Prova_unpacked/tcp_bg.png", "not really a png" },
                                                         { "Prova_unpacked.ReaperTheme", exampleTheme } });
    // The archive is called Annidato but the palette must be called Altro: the name comes from the
    // entry, without its folder and the trailing "unpacked". The extension is matched in any case.
    const auto nested = writeZip ("Annidato.ReaperThemeZip", { { "dir/Altro unpacked.reapertheme", exampleTheme } });
    const auto noTheme = writeZip ("Vuoto.ReaperThemeZip", { { "readme.txt", "ciao" } });
    const auto broken = folder.getChildFile ("Rotto.ReaperTheme");
    broken.replaceWithText ("questo non e' un tema");
    // A theme beyond 1 MB, packed into a few kilobytes or plain, is refused unread.
    const auto bomb = writeZip ("Bomba.ReaperThemeZip", { { "Bomba.ReaperTheme", "[color theme]\ncol_main_bg=1\n"
                                                                               + juce::String::repeatedString (" ", 1024 * 1024) } });
    const auto large = folder.getChildFile ("Grande.ReaperTheme");
    large.replaceWithText (exampleTheme + juce::String::repeatedString (" ", 1024 * 1024));
    // Opening a pipe nobody writes to can block for ever, so the loader has to refuse it by its
    // file type first. The object must live until the loop below has used its path.
    test::TestFifo fifo (folder.getChildFile ("Fifo.ReaperTheme"));
    // The section exists but is empty, and the colour key belongs to the next section, so the file
    // must be refused like one without any section.
    const auto emptySection = folder.getChildFile ("Senza.ReaperTheme");
    emptySection.replaceWithText ("[color theme]\n\n[REAPER]\ncol_mixerbg=1\n");

    struct Case
    {
        juce::File file;
        const char* name;    // of the palette, when it loads
        const char* error;   // when it fails
    };
    // An empty error means that the load must succeed. The pipe is the exception: its message
    // contains a path known only at run time, so the loop puts it together.
    const Case cases[] = {
        { plain, "Semplice", "" },
        { zip, "Prova", "" },
        { nested, "Altro", "" },
        { folder.getChildFile ("Manca.ReaperTheme"), "", "File non trovato." },
        { folder, "", "File non trovato." },
        { noTheme, "", "Lo zip non contiene un file .ReaperTheme." },
        { broken, "", "Il file non e' un tema di Reaper (nessun colore trovato)." },
        { emptySection, "", "Il file non e' un tema di Reaper (nessun colore trovato)." },
        { bomb, "", "Il tema supera 1 MB: non e' un tema di Reaper." },
        { large, "", "Il tema supera 1 MB: non e' un tema di Reaper." },
        { fifo.file, "", "" },
    };
    // Shows that the archive itself is small, so its refusal must come from the size of the
    // unpacked entry and not from that of the file on disk.
    ASSERT_LT (bomb.getSize(), 64 * 1024);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Set anew for each case to a palette that no theme here produces, so a failed load that
        // wrote even the name or the panel would be noticed.
        auto palette = lightPalette();
        juce::String error;
        const bool loaded = loadReaperTheme (c.file, palette, error);
        const juce::String expected = c.file == fifo.file ? "Non e' un file normale: " + fifo.file.getFullPathName() : juce::String (c.error);
        // The return value and the message must agree: true with an empty error, false with a
        // text.
        EXPECT_EQ (loaded, expected.isEmpty());
        EXPECT_EQ (error, expected);
        if (loaded)
        {
            EXPECT_EQ (palette.name, c.name);
            EXPECT_EQ (hex (palette.panel), "FF333333");
        }
        else
        {
            EXPECT_EQ (palette.name, "Chiaro") << "left as it was";
            EXPECT_EQ (hex (palette.panel), hex (lightPalette().panel));
        }
    }
}
