// Palettes, the colour table they fill, their object form and the re-colouring of
// colour overrides.

#include "ui/look/Palette.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::theme;

namespace
{
// Passing true keeps the alpha byte, so a colour reads as eight digits, AARRGGBB, and a wrong
// alpha fails a comparison just as a wrong red would.
juce::String hex (juce::Colour c) { return c.toDisplayString (true); }

// Walks the palette by index, not by member name, so the string also fixes the order of the
// colours: position 0 is bg, 8 is text, 11 is blue and 16 is soloCol. Two swapped colours fail
// even when both values are right.
juce::String coloursOf (const Palette& p)
{
    juce::StringArray colours;
    for (int i = 0; i < Palette::numColours; ++i)
        colours.add (hex (p[i]));
    return colours.joinIntoString (" ");
}

// Table entries from..to-1 as in coloursOf.
juce::String tableEntries (int from, int to)
{
    juce::StringArray colours;
    for (int i = from; i < to; ++i)
        colours.add (hex (colourTable[i]));
    return colours.joinIntoString (" ");
}

// Each channel within 1.5 steps of the real-valued result (JUCE mixes in 8-bit steps).
void expectNear (juce::Colour actual, float a, float r, float g, float b, const char* what)
{
    // The order alpha, red, green, blue must match the channels array below, since the loop pairs
    // the two by index and a failure message gives only that index.
    const float expected[] = { a, r, g, b };
    const juce::uint8 channels[] = { actual.getAlpha(), actual.getRed(), actual.getGreen(), actual.getBlue() };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR ((float) channels[i], expected[i], 1.5f) << what << " channel " << i << " of " << hex (actual);
}

// Every test starts from the table the program starts with, and leaves it so.
class PaletteTest : public ::testing::Test
{
protected:
    // colourTable is shared by the whole program and apply() writes into it. Without this reset
    // the next test would start from whichever palette was applied last, and the checks on the
    // starting table would depend on test order.
    void TearDown() override { colourTable = ColourTable(); }
};
} // namespace

TEST_F (PaletteTest, BuiltInPalettes)
{
    struct Case { Palette palette; const char* name; const char* colours; };
    // The expected colours are written out in table order rather than taken from the code under
    // test, so any edit of a built-in palette has to be repeated here.
    const Case cases[] = {
        { darkPalette(), "Scuro",
          "FF2B2E32 FF3A3D42 FF4C5057 FF44484E FF303338 FF35383D FF41454B FF1E2023 FFE0E2E4 FF9A9EA5 FFFF5A47 FF4A90D9 FFFF4136 FF4CD27A FFF2B53C FF4A90D9 FFF2B53C" },
        { lightPalette(), "Chiaro",
          "FFCFD3DA FFE8EAEE FFF7F8FA FFECEEF2 FFF4F5F7 FFECEEF1 FFD3D6DC FFB9BEC7 FF1B1E24 FF5D6471 FFE03A28 FF2F6FE0 FFE02F26 FF1F9D55 FFC98A00 FF2F6FE0 FFD9A100" },
        { contrastPalette(), "Alto contrasto",
          "FF000000 FF0A0A0A FF1A1A1A FF101010 FF000000 FF0A0A0A FF3A3A3A FF8A8A8A FFFFFFFF FFC0C0C0 FFFF4D3A FF4DA3FF FFFF3B30 FF3DFF8A FFFFE14D FF4DA3FF FFFFE14D" },
        { colourContrastPalette(), "Alto contrasto colorato",
          "FF04051A FF0A1038 FF1A2478 FF121A58 FF060924 FF0D1240 FF2C3DA6 FF00D9FF FFFFFFFF FFFFD166 FFFF2E93 FF00B8FF FFFF1744 FF00FF85 FFFFE600 FF00B8FF FFFFE600" },
        { default5Palette(), "Default 5",
          "FF1C1C1C FF333333 FF3B3B3B FF373737 FF232323 FF2F2F2F FF2F2F2F FF414141 FFAAAAAA FF747474 FFFF5A47 FF466168 FFFF4136 FF4CD27A FFFFC94D FF466168 FFFFC94D" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.palette.name, c.name);
        EXPECT_EQ (coloursOf (c.palette), c.colours) << c.name;
    }
}

TEST_F (PaletteTest, ApplyFillsTheTableAndDerivesEntries)
{
    // The table starts as the dark palette applied: choosing it again changes nothing.
    const ColourTable start;
    // Read before any apply() call, so this checks the values a fresh ColourTable is built with.
    // Entry 18 is expected to equal the dark panelHi.
    EXPECT_EQ (hex (colourTable[18]), "FF4C5057") << "before any palette";
    // The light palette goes in first to overwrite the table. If dark were applied straight onto
    // the starting table, an apply() that did nothing would pass the loop below.
    lightPalette().apply();
    darkPalette().apply();
    for (int i = 0; i < ColourTable::numEntries; ++i)
        EXPECT_EQ (hex (colourTable[i]), hex (start[i])) << "entry " << i << " after the dark palette again";

    // Entries 20 to 27 are copied while the dark palette is in force and compared at the end of
    // the test, after the other built-in palettes have been applied as well.
    std::vector<juce::Colour> fixed;
    for (int i = 20; i < 28; ++i)
        fixed.push_back (colourTable[i]);

    darkPalette().apply();
    // Entries 18, 19 and 30 lie beyond the palette's own 17 colours and repeat some of them: 18
    // and 30 hold panelHi, 19 holds border.
    EXPECT_EQ (hex (colourTable[18]), "FF4C5057");
    EXPECT_EQ (hex (colourTable[19]), "FF1E2023");
    EXPECT_EQ (hex (colourTable[30]), "FF4C5057");
    // The upper bound is exclusive, so this covers entries 0 to 16, which must be the palette's
    // colours in the palette's own order.
    EXPECT_EQ (tableEntries (0, 17), coloursOf (darkPalette()));
    // Dark: bgDeep is bg 45 % of the way to black, blueShade is blue brightened by 0.45.
    expectNear (colourTable.bgDeep, 255, 0x2b * 0.55f, 0x2e * 0.55f, 0x32 * 0.55f, "dark bgDeep");
    // Brightening by 0.45 shrinks each channel's distance from 255 by 1 / 1.45, about 0.69. For
    // the red of blue, 0x4a = 74, that gives 255 - 0.69 * 181, about 130.
    const float k = 1.0f / 1.45f;
    expectNear (colourTable.blueShade, 255, 255 - k * (255 - 0x4a), 255 - k * (255 - 0x90), 255 - k * (255 - 0xd9), "dark blueShade");
    // scrollThumb: panelHi 28 % toward text; popupBg: panelTop half way to panelHi.
    expectNear (colourTable.scrollThumb, 255, 0x4c + 0.28f * (0xe0 - 0x4c), 0x50 + 0.28f * (0xe2 - 0x50), 0x57 + 0.28f * (0xe4 - 0x57), "scrollThumb");
    // Half way is the plain mean of the two channels: for red (68 + 76) / 2 = 72.
    expectNear (colourTable.popupBg, 255, (0x44 + 0x4c) / 2.0f, (0x48 + 0x50) / 2.0f, (0x4e + 0x57) / 2.0f, "popupBg");

    // Light ("Chiaro" has a bright bg): bgDeep 10 % toward black, blueShade blue darkened by 0.2.
    lightPalette().apply();
    // The same entry uses a smaller step when bg is bright: red 0xcf = 207 becomes about 186,
    // where the dark rule of 45 % would give about 114.
    expectNear (colourTable.bgDeep, 255, 0xcf * 0.9f, 0xd3 * 0.9f, 0xda * 0.9f, "light bgDeep");
    // Darkening by 0.2 divides each channel by 1.2, so red 0x2f = 47 becomes about 39. On a dark
    // theme the shade goes the other way, toward white.
    expectNear (colourTable.blueShade, 255, 0x2f / 1.2f, 0x6f / 1.2f, 0xe0 / 1.2f, "light blueShade");
    // These three entries are plain copies of a role, so they are compared exactly and not within
    // a tolerance.
    EXPECT_EQ (colourTable.panelHiAlt, lightPalette().panelHi);
    EXPECT_EQ (colourTable.tooltipBg, lightPalette().panelHi);
    EXPECT_EQ (colourTable.borderAlt, lightPalette().border);

    for (const auto& p : { contrastPalette(), colourContrastPalette(), default5Palette() })
        p.apply();
    // The saved vector starts at 0, so entry 20 is compared with element 0 and entry 27 with
    // element 7.
    for (int i = 20; i < 28; ++i)
        EXPECT_EQ (colourTable[i], fixed[(size_t) (i - 20)]) << "entry " << i << " is fixed";
}

TEST_F (PaletteTest, SnapshotHoldsTheThemeEntries)
{
    // Light differs from the starting table, so a snapshot of the default colours instead of the
    // current ones would fail.
    lightPalette().apply();
    const auto colours = snapshotColours();
    // An assertion that stops the test, because the loops below index up to element 23 and would
    // read past the end of a shorter vector.
    ASSERT_EQ (colours.size(), 24u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (colours[(size_t) i], colourTable[i]) << i;
    // The eight fixed entries 20 to 27 are left out, so the later ones move down by eight: entry
    // 28 is at position 20 and entry 31 at position 23.
    for (int i = 28; i < 32; ++i)
        EXPECT_EQ (colours[(size_t) (i - 8)], colourTable[i]) << i;
}

TEST_F (PaletteTest, ObjectFormRoundTrips)
{
    for (const auto& p : { darkPalette(), lightPalette(), contrastPalette(), colourContrastPalette(), default5Palette() })
    {
        const auto back = Palette::fromVar (p.toVar());
        EXPECT_EQ (back.name, p.name);
        EXPECT_EQ (coloursOf (back), coloursOf (p)) << p.name;

        // Through JSON text too, as the custom theme is stored.
        const auto viaText = Palette::fromVar (juce::JSON::parse (juce::JSON::toString (p.toVar())));
        EXPECT_EQ (coloursOf (viaText), coloursOf (p)) << p.name;
    }

    // The second argument puts the JSON on one line. Comparing the whole text fixes the key names,
    // their order (name first, then the colours in table order) and the eight-digit form of each
    // value.
    const auto text = juce::JSON::toString (darkPalette().toVar(), true);
    EXPECT_EQ (text,
               "{\"name\": \"Scuro\", \"bg\": \"FF2B2E32\", \"panel\": \"FF3A3D42\", \"panelHi\": \"FF4C5057\", "
               "\"panelTop\": \"FF44484E\", \"lane\": \"FF303338\", \"laneAlt\": \"FF35383D\", \"grid\": \"FF41454B\", "
               "\"border\": \"FF1E2023\", \"text\": \"FFE0E2E4\", \"dim\": \"FF9A9EA5\", \"accent\": \"FFFF5A47\", "
               "\"blue\": \"FF4A90D9\", \"playhead\": \"FFFF4136\", \"green\": \"FF4CD27A\", \"yellow\": \"FFF2B53C\", "
               "\"muteCol\": \"FF4A90D9\", \"soloCol\": \"FFF2B53C\"}");
}

TEST_F (PaletteTest, ReadingTheObjectForm)
{
    const auto dark = coloursOf (darkPalette());
    // None of these values is an object: nothing, a string, a number and an array. Each must give
    // the full dark palette, and the string "Chiaro" must not be taken as a palette name.
    for (const auto& value : { juce::var(), juce::var ("Chiaro"), juce::var (5), juce::var (juce::Array<juce::var> { 1, 2 }) })
    {
        const auto p = Palette::fromVar (value);
        EXPECT_EQ (p.name, "Scuro") << value.toString();
        EXPECT_EQ (coloursOf (p), dark) << value.toString();
    }

    // A name with no colours is valid: the name is taken and all 17 colours come from the dark
    // palette.
    const auto onlyName = Palette::fromVar (juce::JSON::parse (R"({"name": "Mio"})"));
    EXPECT_EQ (onlyName.name, "Mio");
    EXPECT_EQ (coloursOf (onlyName), dark);

    struct Case { const char* text; const char* colour; };
    // Hex digits are shifted into a 32-bit value from the right. "123FF4A90D9" has eleven digits,
    // so the leading 123 is pushed out, while six digits leave the top byte, alpha, at 00.
    const Case cases[] = {
        { "#ff4a90d9", "FF4A90D9" },
        { "FF4A90D9", "FF4A90D9" },
        { "2B2E32", "002B2E32" },        // six digits: alpha 00, a transparent colour (kept as the format reads)
        { "vuoto", "00000000" },         // no hex digit
        { "123FF4A90D9", "FF4A90D9" },   // only the last eight digits count
        { "ff 4a-90 d9", "FF4A90D9" },   // other characters are skipped
    };
    for (const auto& c : cases)
    {
        // DynamicObject is reference counted. The juce::var built around it below takes it over
        // and deletes it, so it must not be deleted here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("blue", c.text);
        object->setProperty ("other", "FF000000");
        const auto p = Palette::fromVar (juce::var (object));
        EXPECT_EQ (hex (p.blue), c.colour) << c.text;
        EXPECT_EQ (p.name, "Scuro");
        // muteCol has the same dark value as blue but is a role of its own: setting only blue must
        // not carry over to it.
        EXPECT_EQ (hex (p.muteCol), "FF4A90D9") << "absent keys keep the dark colours";
    }
}

// Each colour override in the component tree is looked up in the old snapshot, and the new
// snapshot's colour at the first matching position replaces it. Both snapshots must therefore have
// the same layout.
TEST_F (PaletteTest, RemapFollowsTheFirstMatchingEntry)
{
    // Declared from parent to child, so they are destroyed from the innermost outwards and no
    // component outlives its parent.
    juce::Component root, child, grandchild;
    root.addAndMakeVisible (child);
    child.addAndMakeVisible (grandchild);

    // Must be taken before custom.apply(), which overwrites the table the snapshot is read from.
    const auto oldColours = snapshotColours();   // dark: blue and muteCol are both FF4A90D9
    // Three roles change, and blue and muteCol, equal in the dark palette, now get different
    // colours. That makes it visible which of the two positions the lookup picked.
    auto custom = darkPalette();
    custom.text = juce::Colour (0xff010203u);
    custom.blue = juce::Colour (0xff00aa55u);
    custom.muteCol = juce::Colour (0xff884422u);
    custom.apply();
    const auto newColours = snapshotColours();

    root.setColour (juce::Label::textColourId, juce::Colour (0xffe0e2e4u));           // old text
    root.setColour (juce::Label::backgroundColourId, juce::Colour (0xff123456u));     // in no entry
    child.setColour (juce::Label::textColourId, juce::Colour (0xff4a90d9u));          // old blue and muteCol
    child.setColour (juce::Label::outlineColourId, juce::Colour (0xff2b2e32u));       // bg, unchanged
    grandchild.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffe0e2e4u));
    // The key has the prefix JUCE gives its colour overrides, but the value is a string. It must
    // be left alone even though it spells the old text colour.
    grandchild.getProperties().set ("jcclr_zz", "FFE0E2E4");                          // not an integer
    // The reverse case: an integer equal to the old text colour under a key without that prefix,
    // which must stay as it is.
    grandchild.getProperties().set ("textColour", (int) 0xffe0e2e4u);                 // not an override

    remapColourOverrides (root, oldColours, newColours);

    // FFE0E2E4 is found at position 8 (text) of the old snapshot, and position 8 of the new one is
    // FF010203.
    EXPECT_EQ (hex (root.findColour (juce::Label::textColourId)), "FF010203");
    EXPECT_EQ (hex (root.findColour (juce::Label::backgroundColourId)), "FF123456");
    EXPECT_EQ (hex (child.findColour (juce::Label::textColourId)), "FF00AA55") << "the first position (blue) counts";
    EXPECT_EQ (hex (child.findColour (juce::Label::outlineColourId)), "FF2B2E32");
    // The grandchild is two levels below the component passed in, so this passes only if the walk
    // goes down the whole tree.
    EXPECT_EQ (hex (grandchild.findColour (juce::TextButton::buttonColourId)), "FF010203");
    EXPECT_EQ (grandchild.getProperties()["jcclr_zz"].toString(), "FFE0E2E4");
    // The property holds a signed int, in which a colour with alpha FF is negative, so it is cast
    // back to unsigned before the comparison.
    EXPECT_EQ ((juce::uint32) (int) grandchild.getProperties()["textColour"], 0xffe0e2e4u);
}

TEST_F (PaletteTest, ApplyPushesIntoTheLookAndFeel)
{
    lightPalette().apply();   // no look-and-feel: nothing to push, nothing fails
    darkPalette().apply();

    {
        // Created after the dark palette was applied, it must pick up the current table by itself.
        // It also registers itself as the instance that later apply() calls push into.
        QuilloryLookAndFeel lookAndFeel;
        EXPECT_EQ (QuilloryLookAndFeel::instance, &lookAndFeel);
        EXPECT_EQ (hex (lookAndFeel.findColour (juce::TextButton::buttonColourId)), "FF4C5057");

        lightPalette().apply();
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), colourTable.popupBg);
        // The same object is asked again after the switch: buttons follow panelHi, which goes from
        // FF4C5057 to FFF7F8FA without the look-and-feel being rebuilt.
        EXPECT_EQ (hex (lookAndFeel.findColour (juce::TextButton::buttonColourId)), "FFF7F8FA");
        EXPECT_EQ (hex (lookAndFeel.findColour (juce::Label::textColourId)), "FF1B1E24");
        EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::backgroundColourId), colourTable.bgDeep);
        // Checked under the light palette, whose text colour is the dark FF1B1E24, so the text of
        // a switched-on button is shown not to follow the text role.
        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    }
    // The scope above has ended and destroyed the object, so the pointer must be cleared, or a
    // later apply() could reach a dead look-and-feel.
    EXPECT_EQ (QuilloryLookAndFeel::instance, nullptr);
}
