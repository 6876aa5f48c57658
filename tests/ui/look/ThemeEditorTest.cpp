// The theme editor: deriving palettes by hue, saturation and background brightness, and
// the editor's handlers, which apply every change at once and store it as the user's own
// theme.

#include "base/Settings.h"
#include "support/MessageLoop.h"
#include "ui/dialogs/Language.h"
#include "ui/look/Theme.h"
#include "ui/look/ThemeEditor.h"
#include "ui/look/ThemeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vesk;
using namespace vesk::theme;

namespace
{
juce::String hex (juce::Colour c) { return c.toDisplayString (true); }

bool isBackground (int index) { return index <= 6; }   // bg .. grid in table order

// The largest difference of one channel over all 17 colours.
int largestChannelDifference (const Palette& a, const Palette& b)
{
    // The loop below goes through the four channel getters as member pointers, so alpha counts
    // too. The result is in 8-bit steps: 1 means that no channel of any colour is off by more than
    // one.
    int largest = 0;
    for (int i = 0; i < Palette::numColours; ++i)
        for (auto channel : { &juce::Colour::getAlpha, &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue })
            largest = juce::jmax (largest, std::abs ((int) (a[i].*channel)() - (int) (b[i].*channel)()));
    return largest;
}

// Compares colours only. The name is left out on purpose, since a stored theme is called
// "Personalizzato" whichever palette its colours came from.
void expectSameColours (const Palette& actual, const Palette& expected, const char* what)
{
    for (int i = 0; i < Palette::numColours; ++i)
        EXPECT_EQ (hex (actual[i]), hex (expected[i])) << what << ", colour " << i;
}

class ThemeEditorTest : public ::testing::Test
{
protected:
    // Clearing the settings comes first so that each test sees no stored theme. The palette is
    // then applied to the table only, and the editor takes its opening colours from there.
    void SetUp() override
    {
        getSettings()->clear();
        colourTable = ColourTable();
        colourContrastPalette().apply();   // coloured roles to turn and scale
    }
    // Resets the table but not the settings, which are cleared by the next SetUp instead.
    void TearDown() override { colourTable = ColourTable(); }

    // Reads the setting anew on each call. Text that is no JSON object would come back as the dark
    // palette and not as an error, so compare colours, not just the name.
    static Palette stored()
    {
        return Palette::fromVar (juce::JSON::parse (settings::read (settings::themeCustom)));
    }
};
} // namespace

// Needs no fixture: derivePalette works on its arguments alone and touches neither the colour
// table nor the settings.
TEST (DerivePalette, IdentityGreysAndBackgroundOffset)
{
    for (const auto& source : { darkPalette(), lightPalette(), colourContrastPalette() })
    {
        SCOPED_TRACE (source.name);
        expectSameColours (ThemeEditor::derivePalette (source, 0.0f, 1.0f, 0.0f), source, "identity");

        // With saturation 0 only HSB brightness is left, and that is the largest channel. The dark
        // accent FFFF5A47 therefore becomes white, not a mid grey.
        const auto grey = ThemeEditor::derivePalette (source, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < Palette::numColours; ++i)
        {
            EXPECT_EQ (grey[i].getRed(), grey[i].getGreen()) << hex (grey[i]);
            EXPECT_EQ (grey[i].getGreen(), grey[i].getBlue()) << hex (grey[i]);
            EXPECT_NEAR (grey[i].getBrightness(), source[i].getBrightness(), 0.5f / 255.0f) << i;
        }

        // The offset moves only the first seven roles, and the sum stops at 1: the light bg has
        // brightness 218 / 255, about 0.855, so adding 0.15 just reaches the limit.
        const auto brighter = ThemeEditor::derivePalette (source, 0.0f, 1.0f, 0.15f);
        for (int i = 0; i < Palette::numColours; ++i)
        {
            if (isBackground (i))
                EXPECT_NEAR (brighter[i].getBrightness(), juce::jmin (1.0f, source[i].getBrightness() + 0.15f), 1.0f / 255.0f) << i;
            else
                EXPECT_EQ (hex (brighter[i]), hex (source[i])) << i;
        }
    }

    // Turning the hue moves the coloured roles only; white, black and greys stay.
    auto mixed = colourContrastPalette();
    mixed.bg = juce::Colour (0xff000000u);
    mixed.text = juce::Colour (0xffffffffu);
    mixed.border = juce::Colour (0xff808080u);
    // Alpha 0x80 shows that the way through hue, saturation and brightness does not lose
    // transparency.
    mixed.accent = juce::Colour (0x80ff2e93u);
    const auto turned = ThemeEditor::derivePalette (mixed, 120.0f, 1.0f, 0.0f);
    // Positions 0, 7 and 8 are bg, border and text, set above to black, grey and white. They have
    // no saturation, so a turn of the hue must leave them exactly as they were.
    for (int i : { 0, 7, 8 })
        EXPECT_EQ (hex (turned[i]), hex (mixed[i])) << i;
    EXPECT_NE (hex (turned.accent), hex (mixed.accent));
    EXPECT_EQ (turned.accent.getAlpha(), 0x80) << "alpha is kept";
    // JUCE hues run from 0 to 1, so 120 degrees is a third, and fmod wraps the sum: the accent's
    // hue of about 0.92 becomes 1.25 and then 0.25.
    EXPECT_NEAR (turned.accent.getHue(), std::fmod (mixed.accent.getHue() + 1.0f / 3.0f, 1.0f), 0.01f);
}

TEST (DerivePalette, AChangeThenItsInverseGivesTheColoursBack)
{
    struct Case
    {
        float degrees, factor, offset;
    };
    // The offsets stay clear of the limits: the darkest background here has brightness 0x1A / 255,
    // about 0.10, and loses 0.05. A value cut off at 0 or 1 could not be brought back by the
    // inverse.
    const Case cases[] = { { 40.0f, 1.0f, 0.0f }, { -150.0f, 1.0f, 0.0f }, { 0.0f, 0.6f, 0.0f },
                           { 0.0f, 1.0f, 0.12f }, { 75.0f, 0.8f, -0.05f } };
    for (const auto& source : { darkPalette(), colourContrastPalette() })
        for (const auto& c : cases)
        {
            const auto there = ThemeEditor::derivePalette (source, c.degrees, c.factor, c.offset);
            // The inverse negates the angle and the offset and takes the reciprocal of the factor.
            // One step of difference is allowed because the first result was rounded to 8-bit
            // channels.
            const auto back = ThemeEditor::derivePalette (there, -c.degrees, 1.0f / c.factor, -c.offset);
            EXPECT_LE (largestChannelDifference (back, source), 1)
                << source.name << ": " << c.degrees << " deg, x" << c.factor << ", " << c.offset;
        }
}

TEST_F (ThemeEditorTest, OpensOnTheCurrentColoursAndStoresNothing)
{
    ThemeEditor editor;
    expectSameColours (editor.start, colourContrastPalette(), "start");
    expectSameColours (editor.edited, colourContrastPalette(), "edited");
    EXPECT_FALSE (editor.updating);
    EXPECT_EQ (settings::read (settings::themeCustom), "");
    // The table shows the colour-contrast palette while the setting still reads "dark": neither
    // apply() nor opening the editor writes a setting.
    EXPECT_EQ (settings::read (settings::theme), "dark");
    EXPECT_EQ (editor.selector->getCurrentColour(), colourContrastPalette().bg) << "role 1 shown";
    EXPECT_EQ (editor.hueSlider.getValue(), 0.0);
    // The slider is in percent, so 100 stands for a factor of 1, no change. The other two are
    // neutral at 0.
    EXPECT_EQ (editor.saturationSlider.getValue(), 100.0);
    EXPECT_EQ (editor.brightnessSlider.getValue(), 0.0);

    // Margins are 16, so the width is 440 - 32 = 408. The reset button ends at 584, 16 above the
    // bottom, and the selector fills the space between the role list and the button with gaps of
    // 8.
    editor.setSize (440, 600);
    EXPECT_EQ (editor.startChoice.getBounds(), juce::Rectangle<int> (16, 32, 408, 26));
    EXPECT_EQ (editor.hueSlider.getBounds(), juce::Rectangle<int> (16, 82, 408, 22));
    EXPECT_EQ (editor.roleChoice.getBounds(), juce::Rectangle<int> (16, 226, 408, 26));
    EXPECT_EQ (editor.resetButton.getBounds(), juce::Rectangle<int> (16, 556, 408, 28));
    EXPECT_EQ (editor.selector->getBounds(), juce::Rectangle<int> (16, 260, 408, 288));

    // Every role can be named in English.
    const auto catalogue = translationText ("en");
    // Both quotes and the equals sign are part of the search, so a role name that is only a piece
    // of a longer entry does not count as translated.
    for (const auto& role : ThemeEditor::colourRoles())
        EXPECT_TRUE (catalogue.contains ("\"" + juce::String (role.name) + "\" = ")) << role.name;
}

TEST_F (ThemeEditorTest, SlidersFoldOnlyTheirChangeAndSaveTheCustomTheme)
{
    ThemeEditor editor;
    const auto start = editor.start;

    // The synchronous notification runs the editor's handler before setValue returns, so the
    // results can be checked on the next line without running the message loop.
    editor.hueSlider.setValue (40.0, juce::sendNotificationSync);
    expectSameColours (editor.edited, ThemeEditor::derivePalette (start, 40.0f, 1.0f, 0.0f), "hue 40");
    EXPECT_EQ (settings::read (settings::theme), "custom");
    EXPECT_EQ (stored().name, "Personalizzato");
    expectSameColours (stored(), editor.edited, "stored");
    EXPECT_EQ (hex (colourTable.accent), hex (editor.edited.accent)) << "applied at once";

    // Hue and brightness are undone in a different order than they were made. This works because
    // each move applies only the difference from that slider's last applied value, here -40
    // degrees and then -0.1.
    editor.brightnessSlider.setValue (10.0, juce::sendNotificationSync);
    editor.hueSlider.setValue (0.0, juce::sendNotificationSync);
    editor.brightnessSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_LE (largestChannelDifference (editor.edited, start), 1);

    // 0 % counts as 2 %, and raising it again multiplies by 50: the bright colours come
    // back (dark ones lose their tint in the 8-bit channels at 2 %).
    const auto full = editor.edited;
    // The floor keeps the change reversible: a factor of 0 would wipe out the tint, and no later
    // factor could restore it.
    editor.saturationSlider.setValue (0.0, juce::sendNotificationSync);
    const auto greyish = editor.edited;
    expectSameColours (greyish, ThemeEditor::derivePalette (full, 0.0f, 0.02f, 0.0f), "at 0 %");
    editor.saturationSlider.setValue (100.0, juce::sendNotificationSync);
    expectSameColours (editor.edited, ThemeEditor::derivePalette (greyish, 0.0f, 50.0f, 0.0f), "back to 100 %");
    for (int i = 0; i < Palette::numColours; ++i)
    {
        // At 2 % a full-brightness colour keeps about 5 steps between its channels, but one of
        // brightness 0.2 only about 1, too few to find the hue again. Weak and dark colours are
        // therefore not checked.
        if (full[i].getSaturation() < 0.5f || full[i].getBrightness() < 0.5f)
            continue;
        EXPECT_NEAR (editor.edited[i].getSaturation(), full[i].getSaturation(), 0.15f) << "colour " << i;
        // Hue is a circle, so 0.99 and 0.01 are 0.02 apart and not 0.98. The smaller of the two
        // ways round is compared.
        const float hueDifference = std::abs (editor.edited[i].getHue() - full[i].getHue());
        EXPECT_LT (juce::jmin (hueDifference, 1.0f - hueDifference), 0.06f) << "colour " << i;
    }
    // The factor in force must be back at 1, or the next move of the slider would be worked out
    // from the wrong base.
    EXPECT_EQ (editor.appliedSaturation, 1.0f);
}

TEST_F (ThemeEditorTest, PickedColoursMoveTheirLinkedRoles)
{
    struct Case
    {
        int roleId;
        // A pointer to a Palette member, so one loop can read and write whichever role the case
        // names.
        juce::Colour Palette::* role;
        std::vector<juce::Colour Palette::*> moved;   // besides the role itself
    };
    // Three colours are mixed from others: panelTop from panel and panelHi, laneAlt from lane and
    // panel, grid from lane and border. A pick updates just those that use the picked role, so
    // text moves none.
    const Case cases[] = {
        { 2, &Palette::panel, { &Palette::panelTop, &Palette::laneAlt } },
        { 3, &Palette::panelHi, { &Palette::panelTop } },
        { 4, &Palette::lane, { &Palette::laneAlt, &Palette::grid } },
        { 5, &Palette::border, { &Palette::grid } },
        { 6, &Palette::text, {} },
    };
    const juce::Colour picked (0xff40a070u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.roleId);
        // The table is not reset between rounds, so each new editor opens on the colours the
        // previous pick left behind. The expected result is therefore built from a fresh copy of
        // edited.
        ThemeEditor editor;
        const auto before = editor.edited;
        editor.roleChoice.setSelectedId (c.roleId, juce::sendNotificationSync);
        EXPECT_EQ (editor.selector->getCurrentColour(), before.*c.role) << "shows the role's colour";
        expectSameColours (editor.edited, before, "choosing a role changes nothing");

        editor.selector->setCurrentColour (picked);   // its change message arrives later, as from a mouse pick
        // The selector reports its change through a posted message, so edited and the stored theme
        // are still the old ones until the queue has run.
        ASSERT_TRUE (test::runPostedMessageChain());
        auto expected = before;
        expected.*c.role = picked;
        expected.panelTop = expected.panel.interpolatedWith (expected.panelHi, 0.5f);
        expected.laneAlt = expected.lane.interpolatedWith (expected.panel, 0.5f);
        expected.grid = expected.lane.interpolatedWith (expected.border, 0.85f);
        // All three mixes were recomputed above, and this puts back those the pick must not touch.
        // For role 3, panelHi, the new panelTop stays while laneAlt and grid return to their old
        // values.
        for (auto linked : { &Palette::panelTop, &Palette::laneAlt, &Palette::grid })
            if (std::find (c.moved.begin(), c.moved.end(), linked) == c.moved.end() && linked != c.role)
                expected.*linked = before.*linked;
        expectSameColours (editor.edited, expected, "after the pick");
        expectSameColours (stored(), expected, "stored");
        EXPECT_EQ (settings::read (settings::theme), "custom");
    }
}

TEST_F (ThemeEditorTest, StartingThemeAndResetPutColoursBack)
{
    // A custom theme is stored first, to show that the editor's list of starting themes leaves it
    // out.
    auto mine = darkPalette();
    mine.name = "Personalizzato";
    mine.saveAsCustom();   // "Personalizzato" is listed now
    // The stored theme is dark but the table now holds colour contrast. The last check of this
    // test shows that the editor starts from the table and not from the stored theme.
    colourContrastPalette().apply();

    ThemeEditor editor;
    juce::StringArray items;
    for (int i = 0; i < editor.startChoice.getNumItems(); ++i)
        items.add (editor.startChoice.getItemText (i));
    EXPECT_EQ (items.joinIntoString ("|"), "(il tema attuale)|Scuro|Chiaro|Alto contrasto|Alto contrasto colorato|Default 5");

    // Moves a slider first, so that the choice below has to replace changed colours and also bring
    // the slider back.
    editor.hueSlider.setValue (90.0, juce::sendNotificationSync);
    editor.startChoice.setSelectedId (3, juce::sendNotificationSync);   // "Chiaro"
    expectSameColours (editor.edited, lightPalette(), "from Chiaro");
    EXPECT_EQ (editor.hueSlider.getValue(), 0.0);
    // The slider and the remembered value must be reset together, or the next hue move would be
    // measured from 90 degrees.
    EXPECT_EQ (editor.appliedHue, 0.0f);
    EXPECT_EQ (editor.selector->getCurrentColour(), lightPalette().bg);
    expectSameColours (stored(), lightPalette(), "stored");
    // Choosing "Chiaro" copies its colours into the user's own theme. The name does not change and
    // the built-in theme is not selected.
    EXPECT_EQ (stored().name, "Personalizzato");

    editor.saturationSlider.setValue (40.0, juce::sendNotificationSync);
    // triggerClick only posts the click, so the message loop has to run before the result can be
    // checked.
    editor.resetButton.triggerClick();
    ASSERT_TRUE (test::runPostedMessageChain());
    // Reset goes back to the starting theme chosen last, not to the colours the editor opened
    // with.
    expectSameColours (editor.edited, lightPalette(), "reset to Chiaro");
    EXPECT_EQ (editor.saturationSlider.getValue(), 100.0);

    // Item 1 is "(il tema attuale)". It stands for the colours held when the editor opened, not
    // for those edited since.
    editor.startChoice.setSelectedId (1, juce::sendNotificationSync);
    expectSameColours (editor.edited, colourContrastPalette(), "the theme current at opening");
    EXPECT_EQ (settings::read (settings::theme), "custom");
}
