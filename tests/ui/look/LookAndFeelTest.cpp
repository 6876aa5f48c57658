// The look-and-feel's button faces, text buttons, scroll bars and shared painting helpers,
// painted off screen and measured on their pixels; its registration as the application's
// look-and-feel; the settings panel's WideLabels; the fonts text is drawn with.

#include "support/Pixels.h"
#include "ui/dialogs/SettingsPanel.h"
#include "ui/look/Painting.h"
#include "ui/look/Palette.h"
#include "ui/look/QuilloryLookAndFeel.h"
#include "ui/look/Theme.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::theme;
using vesk::test::argb;

namespace
{
// Tests also compare pixels with this exact colour to tell whether anything was painted there at
// all.
const juce::Colour background (0xff606060u);   // a mid grey that the shadows visibly darken

struct LookAndFeelTest : ::testing::Test
{
    // colourTable is shared by all tests and a palette's apply() changes it. Resetting it here,
    // which also happens after a failed ASSERT, keeps one test's theme out of the next.
    void TearDown() override { colourTable = ColourTable(); }
};

// Fixes everything but the pressed state, so two images from here differ only by what pressing
// changes.
juce::Image face (bool pressed, juce::Rectangle<float>* inner = nullptr)
{
    return test::paintedImage (100, 30, background, [&] (juce::Graphics& g) {
        const auto area = paintButtonFace (g, { 0, 0, 100, 30 }, juce::Colour (0xff4c5057u), 1.5f, false, pressed,
                                           juce::Colours::transparentBlack);
        if (inner != nullptr)
            *inner = area;
    });
}

// A text button painted by the look-and-feel; an exact text colour marks fully covered
// glyph pixels.
struct PaintedButton
{
    PaintedButton (QuilloryLookAndFeel& lookAndFeel, int width, int height, const juce::String& text = {})
        : button (text)
    {
        // The button only refers to the look-and-feel, so a test must declare the
        // QuilloryLookAndFeel before its PaintedButtons: it is then destroyed after them.
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (width, height);
    }

    ~PaintedButton() { button.setLookAndFeel (nullptr); }

    juce::Image paint() { return test::paintedComponent (button, background); }

    juce::TextButton button;
};

// The first row holding a pixel of exactly this colour, or -1.
int firstRowOf (const juce::Image& image, juce::Colour colour)
{
    // Scans from the top and compares exactly, so the softened edge pixels of a glyph are passed
    // over and the result is the topmost row with a fully covered pixel.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return y;
    // Callers must rule out -1 before doing arithmetic with the row.
    return -1;
}
} // namespace

TEST_F (LookAndFeelTest, ButtonFaceInnerArea)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        bool pressed;
        juce::Rectangle<float> inner;
    };
    // The inner area starts 1 px in from the left and the top, is 2 px narrower and 4 px lower in
    // height, never below 0: 100 x 30 gives 98 x 26, and a height of 3 gives 0 rather than -1.
    // Pressing adds 1 to y and leaves the size alone.
    const Case cases[] = {
        { "100 x 30", { 0, 0, 100, 30 }, false, { 1, 1, 98, 26 } },
        { "100 x 30 pressed: 1 px lower", { 0, 0, 100, 30 }, true, { 1, 2, 98, 26 } },
        { "moved", { 10, 20, 40, 12 }, false, { 11, 21, 38, 8 } },
        { "3 px high: no room left", { 0, 0, 10, 3 }, false, { 1, 1, 8, 0 } },
        { "smaller than the borders", { 5, 5, 1, 1 }, false, { 6, 6, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        juce::Rectangle<float> inner;
        // The image itself is dropped; painting is needed only because paintButtonFace returns the
        // rectangle under test.
        test::paintedImage (120, 40, background, [&] (juce::Graphics& g) {
            inner = paintButtonFace (g, c.area, juce::Colours::grey, 6.0f, true, c.pressed, juce::Colours::white);
        });
        EXPECT_EQ (inner, c.inner) << c.name;
    }
}

TEST_F (LookAndFeelTest, PressedFaceHasNoShadowAndSitsOnePixelLower)
{
    const auto normal = face (false), pressed = face (true);
    // A column in the middle, far from the rounded corners, so each row shows the plain face, its
    // shadow or the background.
    const int x = 50;

    // Normal: the face covers rows 1..26, its shadow shows below it on rows 27 and 28.
    EXPECT_NE (normal.getPixelAt (x, 1), background);
    // The background's grey is 96 in each channel, so a shadow pixel has to be below about 58:
    // clearly darkened, not just tinted.
    for (int row : { 27, 28 })
        EXPECT_LT (normal.getPixelAt (x, row).getBrightness(), background.getBrightness() * 0.6f) << "shadow row " << row;
    EXPECT_EQ (normal.getPixelAt (x, 29), background);

    // Pressed: rows 2..27, nothing above or below.
    EXPECT_EQ (pressed.getPixelAt (x, 1), background) << argb (pressed.getPixelAt (x, 1));
    EXPECT_NE (pressed.getPixelAt (x, 2), background);
    EXPECT_NE (pressed.getPixelAt (x, 27), background);
    for (int row : { 28, 29 })
        EXPECT_EQ (pressed.getPixelAt (x, row), background) << "row " << row << " " << argb (pressed.getPixelAt (x, row));

    // The gloss lightens only the upper half of an unpressed face: the same face pressed
    // is darker at the top than at the bottom, the unpressed one the other way round.
    EXPECT_GT (normal.getPixelAt (x, 5).getBrightness(), normal.getPixelAt (x, 24).getBrightness());
    // Row 6 here matches row 5 above: the pressed face starts one row lower, so both are the fifth
    // row of their face.
    EXPECT_LT (pressed.getPixelAt (x, 6).getBrightness(), pressed.getPixelAt (x, 24).getBrightness());
}

TEST_F (LookAndFeelTest, TextButtonCornersHaveRadiusOnePointFive)
{
    QuilloryLookAndFeel lookAndFeel;
    PaintedButton asked6 (lookAndFeel, 100, 30), square (lookAndFeel, 100, 30);
    square.button.getProperties().set ("square", true);

    // With the face starting at (1, 1), a radius of 1.5 puts the centre of the corner's arc at
    // (2.5, 2.5). Pixel (2, 2) is then wholly inside, while the arc cuts through pixel (1, 1).
    const auto roundImage = asked6.paint(), squareImage = square.paint();
    EXPECT_TRUE (test::samePixels (roundImage, squareImage)) << "radius 6 and \"square\" paint the same face";

    for (const auto* image : { &roundImage, &squareImage })
    {
        // A radius of 6 would leave (2, 2) uncovered; a square corner would cover (1, 1)
        // like the straight edge next to it.
        EXPECT_NE (image->getPixelAt (2, 2), background);
        EXPECT_NE (image->getPixelAt (1, 1), background);
        EXPECT_NE (image->getPixelAt (1, 1), image->getPixelAt (3, 1)) << "the corner pixel is only partly covered";
        EXPECT_EQ (image->getPixelAt (0, 0), background);
    }
}

TEST_F (LookAndFeelTest, DisabledButtonIsDesaturatedAndItsTextAtHalfAlpha)
{
    QuilloryLookAndFeel lookAndFeel;
    PaintedButton enabled (lookAndFeel, 120, 36, "MMMM"), disabled (lookAndFeel, 120, 36, "MMMM");
    // A strong blue, with a saturation of about 0.86, so that the loss of saturation in the
    // disabled button is large enough to measure.
    for (auto* b : { &enabled.button, &disabled.button })
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2060e0u));
    disabled.button.setEnabled (false);

    // Both buttons have the same size and text, so their glyphs fall on the same pixels. The
    // enabled image thus serves as a mask that tells where to measure the disabled one, whose own
    // text colour is blended and can't be searched for.
    const auto on = enabled.paint(), off = disabled.paint();
    const auto text = colourTable.text;

    int glyphPixels = 0;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            if (on.getPixelAt (x, y) == text)
            {
                ++glyphPixels;
                // The face changes from row to row, so the colour under a glyph pixel is read from
                // its own row, at x = 6 where no text reaches.
                const auto faceOfRow = off.getPixelAt (6, y);   // same row, left of the text
                EXPECT_NEAR (test::paintedAlpha (off.getPixelAt (x, y), faceOfRow, text), 0.5f, 0.03f)
                    << "pixel " << x << ", " << y;
            }
    // Without this count the loop would pass without checking anything if no pixel had the exact
    // text colour.
    EXPECT_GT (glyphPixels, 10) << "the enabled text should cover whole pixels";

    const auto onFace = on.getPixelAt (6, 20), offFace = off.getPixelAt (6, 20);
    EXPECT_LT (offFace.getSaturation(), onFace.getSaturation() * 0.6f) << argb (onFace) << " " << argb (offFace);
    EXPECT_LT (offFace.getBrightness(), onFace.getBrightness());
}

TEST_F (LookAndFeelTest, PressedButtonTextMovesDownOnePixel)
{
    QuilloryLookAndFeel lookAndFeel;
    PaintedButton normal (lookAndFeel, 120, 36, "MMMM"), pressed (lookAndFeel, 120, 36, "MMMM");
    // Sets the pressed state directly, so no mouse or window is needed.
    pressed.button.setState (juce::Button::buttonDown);

    const auto normalTop = firstRowOf (normal.paint(), colourTable.text);
    const auto pressedImage = pressed.paint();
    // If no text were found, -1 + 1 would make the next check look for row 0 and give a misleading
    // failure.
    ASSERT_GE (normalTop, 0);
    EXPECT_EQ (firstRowOf (pressedImage, colourTable.text), normalTop + 1);
    EXPECT_EQ (pressedImage.getPixelAt (60, 35), background) << "no shadow under a pressed button";
}

TEST_F (LookAndFeelTest, ButtonFonts)
{
    QuilloryLookAndFeel lookAndFeel;
    SettingsPanel::WideLabels wide;
    juce::TextButton button;

    struct Case
    {
        int height;
        float expected;
    };
    // The font is 36% of the button's height, at most 12: 20 gives 7.2 and 33 gives 11.88, while
    // 34 would give 12.24 and is capped. The heights 33 and 34 lie on either side of that limit.
    for (const auto& c : { Case { 20, 7.2f }, Case { 33, 11.88f }, Case { 34, 12.0f }, Case { 80, 12.0f } })
    {
        const auto font = lookAndFeel.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << "height " << c.height;
        EXPECT_TRUE (font.isBold());

        // WideLabels ignores the height: its font stays at 12.5 for each of these buttons.
        const auto wideFont = wide.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (wideFont.getHeight(), 12.5f) << "height " << c.height;
        EXPECT_TRUE (wideFont.isBold());
    }
}

TEST_F (LookAndFeelTest, WideLabelsGivePropertyLabelsFortyFivePercentAtMost330)
{
    SettingsPanel::WideLabels wide;
    juce::Value text;
    juce::TextPropertyComponent property (text, "Nome", 100, false);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> content;
    };
    // The content starts at x = width * 9 / 20, at most 330, and leaves 1 px free on the right:
    // for 400 that is 180, and 400 - 180 - 1 = 219. Its height is the row's less 3. For 1000 the
    // 45% would be 450, so the limit applies.
    const Case cases[] = {
        { 400, 25, { 180, 1, 219, 22 } },
        { 733, 25, { 329, 1, 403, 22 } },   // 733 * 9 / 20 = 329.85, in whole numbers 329
        { 1000, 30, { 330, 1, 669, 27 } },
    };
    for (const auto& c : cases)
    {
        property.setSize (c.width, c.height);
        EXPECT_EQ (wide.getPropertyComponentContentPosition (property), c.content) << "width " << c.width;
    }
}

TEST_F (LookAndFeelTest, ScrollBarThumbFollowsTheMouse)
{
    QuilloryLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 12);

    struct Case
    {
        const char* name;
        bool vertical, over, down;
        juce::Colour thumb;
    };
    const auto thumb = colourTable.scrollThumb;
    const Case cases[] = {
        { "vertical", true, false, false, thumb },
        { "vertical, hovered", true, true, false, thumb.brighter (0.15f) },
        { "vertical, dragged", true, true, true, thumb.brighter (0.3f) },
        { "horizontal", false, false, false, thumb },
    };
    for (const auto& c : cases)
    {
        juce::ScrollBar bar (c.vertical);
        const auto image = test::paintedImage (c.vertical ? 12 : 200, c.vertical ? 200 : 12, background,
                                               [&] (juce::Graphics& g) {
            // The thumb starts at 50 and is 40 long, so it covers 50 to 89 along the bar. Hover
            // and drag are passed as plain flags, without a mouse.
            lookAndFeel.drawScrollbar (g, bar, 0, 0, c.vertical ? 12 : 200, c.vertical ? 200 : 12, c.vertical,
                                       50, 40, c.over, c.down);
        });
        // Lets the same probes serve both directions: the first number runs along the bar, the
        // second across its 12 px.
        const auto along = [&] (int a, int across) { return c.vertical ? image.getPixelAt (across, a) : image.getPixelAt (a, across); };

        EXPECT_EQ (along (70, 6), c.thumb) << c.name;
        EXPECT_EQ (along (70, 1), colourTable.bgDeep) << c.name << ": 3 px of track beside the thumb";
        EXPECT_EQ (along (70, 10), colourTable.bgDeep) << c.name;
        EXPECT_EQ (along (20, 6), colourTable.bgDeep) << c.name << ": track before the thumb";
        EXPECT_EQ (along (95, 6), colourTable.bgDeep) << c.name << ": track after the thumb";
        // (50, 3) is the very first pixel of the thumb in both directions, where a square end
        // would show the full thumb colour.
        EXPECT_NE (along (50, 3), c.thumb) << c.name << ": rounded corner";
    }
}

TEST_F (LookAndFeelTest, OnlyTheApplicationsLookAndFeelFollowsThemeChanges)
{
    // The checks below need a start without a registered look-and-feel; one still alive from
    // elsewhere would make them meaningless.
    ASSERT_EQ (QuilloryLookAndFeel::instance, nullptr);
    {
        SettingsPanel::WideLabels alone;
        EXPECT_EQ (QuilloryLookAndFeel::instance, nullptr) << "a panel's look-and-feel is never the application's";
    }

    QuilloryLookAndFeel application;
    EXPECT_EQ (QuilloryLookAndFeel::instance, &application);
    {
        SettingsPanel::WideLabels panel;
        EXPECT_EQ (argb (panel.findColour (juce::TextButton::buttonColourId)), "FF4C5057") << "the colours of the moment";
    }
    // The panel has been destroyed by now: neither its creation nor its end may touch the
    // application's registration.
    EXPECT_EQ (QuilloryLookAndFeel::instance, &application);

    lightPalette().apply();
    EXPECT_EQ (application.findColour (juce::PopupMenu::backgroundColourId), colourTable.popupBg);
    // Makes sure that the light theme really changes popupBg; otherwise the check before it would
    // also pass for a look-and-feel that never followed.
    EXPECT_NE (colourTable.popupBg, ColourTable().popupBg);
    EXPECT_EQ (argb (application.findColour (juce::TextButton::buttonColourId)), "FFF7F8FA");

    // A panel open while the theme changes keeps its colours; the application's follow.
    SettingsPanel::WideLabels panel;
    // Created after the light palette was applied, so it starts with the light colours, unlike the
    // earlier panel.
    EXPECT_EQ (argb (panel.findColour (juce::TextButton::buttonColourId)), "FFF7F8FA");
    darkPalette().apply();
    EXPECT_EQ (QuilloryLookAndFeel::instance, &application);
    EXPECT_EQ (argb (application.findColour (juce::TextButton::buttonColourId)), "FF4C5057");
    EXPECT_EQ (argb (panel.findColour (juce::TextButton::buttonColourId)), "FFF7F8FA");
}

TEST_F (LookAndFeelTest, SmallBoldTextIsUpperCaseAndStaysInItsBox)
{
    const juce::Colour colour (0xffffffffu);
    const auto caption = test::paintedImage (120, 20, background, [&] (juce::Graphics& g) {
        drawSmallBoldText (g, "Timecode", { 0, 4, 120, 12 }, juce::Justification::centredLeft, colour);
    });
    // The reference is drawn with JUCE alone, in capitals and a bold font of height 10. Equal
    // pixels therefore prove the case, font, position and colour all at once.
    const auto upper = test::paintedImage (120, 20, background, [&] (juce::Graphics& g) {
        g.setColour (colour);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("TIMECODE", juce::Rectangle<int> (0, 4, 120, 12), juce::Justification::centredLeft, false);
    });
    EXPECT_TRUE (test::samePixels (caption, upper));

    // Too long for its box: cut, nothing drawn beyond it.
    const auto cut = test::paintedImage (120, 20, background, [&] (juce::Graphics& g) {
        drawSmallBoldText (g, "una didascalia troppo lunga", { 0, 4, 60, 12 }, juce::Justification::centredLeft, colour);
    });
    int inside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const bool painted = cut.getPixelAt (x, y) != background;
            // The box covers x 0 to 59 and y 4 to 15; each pixel outside it must still be the
            // background.
            if (x >= 60 || y < 4 || y >= 16)
                EXPECT_FALSE (painted) << "pixel " << x << ", " << y;
            inside += painted ? 1 : 0;
        }
    // An empty image would pass the loop above, so some text must have been painted inside the
    // box.
    EXPECT_GT (inside, 50);
}

TEST_F (LookAndFeelTest, RaisedPanel)
{
    const juce::Colour top (0xff303030u), bottom (0xff101010u);
    const juce::Rectangle<float> r (20, 20, 80, 40);
    const auto image = test::paintedImage (120, 80, background, [&] (juce::Graphics& g) { drawRaisedPanel (g, r, top, bottom); });

    EXPECT_EQ (image.getPixelAt (10, 10), background) << "nothing beyond the frame";
    EXPECT_LT (image.getPixelAt (60, 16).getBrightness(), background.getBrightness()) << "outer frame";
    // The panel covers rows 20 to 59, so rows 17 and 62 are both the third pixel out from it, at
    // the top and at the bottom.
    EXPECT_GT (image.getPixelAt (60, 17).getBrightness(), image.getPixelAt (60, 62).getBrightness())
        << "bezel: light at the top, dark at the bottom";

    // Body: from top to bottom, with a shadow along its top and its left edge.
    const auto mid = image.getPixelAt (60, 40);
    // Row 40 is halfway down the panel, where the gradient from 48 to 16 has reached about 32.
    EXPECT_NEAR (mid.getRed(), (top.getRed() + bottom.getRed()) / 2, 3) << argb (mid);
    // The gradient alone gets darker downwards, so row 22 would be the brighter one; it is darker
    // only because of the shadow along the top.
    EXPECT_LT (image.getPixelAt (60, 22).getBrightness(), image.getPixelAt (60, 30).getBrightness());
    // Both pixels are on the same row and so at the same point of the gradient, which leaves the
    // left shadow as the only difference.
    EXPECT_LT (image.getPixelAt (21, 40).getBrightness(), image.getPixelAt (30, 40).getBrightness());
    EXPECT_LT (image.getPixelAt (20, 40).getBrightness(), image.getPixelAt (21, 40).getBrightness()) << "dark edge";
}

TEST (Fonts, SansSerifAndMonospacedFontsAreInstalled)
{
    const auto installed = juce::Font::findAllTypefaceNames();

    const juce::Font sans (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    // The default names are placeholders that JUCE resolves to a real typeface, so the name to
    // look up among the installed ones has to come from the typeface itself.
    const auto sansName = sans.getTypefacePtr()->getName();
    EXPECT_TRUE (installed.contains (sansName)) << sansName;
    EXPECT_GT (sans.getStringWidthFloat ("MMMM"), sans.getStringWidthFloat ("iiii") * 1.5f) << "a proportional font";

    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain);
    const auto monoName = mono.getTypefacePtr()->getName();
    EXPECT_TRUE (installed.contains (monoName)) << monoName;
    // Guards against both defaults ending up on the same fallback typeface.
    EXPECT_NE (monoName, sansName);
    EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("iiii"), mono.getStringWidthFloat ("MMMM")) << "a fixed-width font";

    const auto text = test::paintedImage (60, 20, juce::Colours::black, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText ("Aa", juce::Rectangle<int> (0, 0, 60, 20), juce::Justification::centred, false);
    });
    int lit = 0;
    // Counts pixels at more than half brightness, so faint edge pixels alone don't pass for text.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            lit += text.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (lit, 20) << "text is drawn";
}

// A message box as JUCE lays it out, painted by the look-and-feel: the icon lies whole in
// the column left of the text, clear of the box's edges, for each kind of icon.
TEST_F (LookAndFeelTest, MessageBoxIconsFitTheirColumn)
{
    QuilloryLookAndFeel lookAndFeel;
    for (const auto type : { juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::WarningIcon,
                             juce::MessageBoxIconType::QuestionIcon })
    {
        juce::AlertWindow box ("Quillory", "Tutti i media della sessione sono presenti.", type);
        // Set on the box itself, since no application-wide look-and-feel is involved here; it is
        // cleared again at the end of each round, while both objects still exist.
        box.setLookAndFeel (&lookAndFeel);
        box.addButton ("OK", 1);
        const auto bg = box.findColour (juce::AlertWindow::backgroundColourId);
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);

        // Everything but the background left of the text (x below 80, above the buttons) is icon.
        juce::Rectangle<int> drawn;
        // Skips the outer 3 px, where the box's border is, and the bottom 60 rows with the button.
        // The union of the remaining pixels that differ clearly from the background is the icon's
        // bounding box.
        for (int y = 3; y < image.getHeight() - 60; ++y)
            for (int x = 3; x < 80; ++x)
                if (! test::coloursNear (image.getPixelAt (x, y), bg, 24))
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

        SCOPED_TRACE ((int) type);
        // The lower limit fails for a missing or badly cut icon, the upper one when something else
        // in the column, such as text, is taken in.
        EXPECT_GE (drawn.getWidth(), QuilloryLookAndFeel::alertIconSize - 4) << "the icon is drawn";
        EXPECT_LE (drawn.getWidth(), QuilloryLookAndFeel::alertIconSize + 2) << drawn.toString();
        EXPECT_GT (drawn.getX(), 6) << "not cut by the left edge: " << drawn.toString();
        EXPECT_GT (drawn.getY(), 6) << "not cut by the top edge: " << drawn.toString();
        // getRight() is one past the last column, and the scan ends at x = 79. A value below 78
        // therefore leaves at least columns 77 to 79 empty between the icon and the text.
        EXPECT_LT (drawn.getRight(), 78) << "clear of the text: " << drawn.toString();
        box.setLookAndFeel (nullptr);
    }
}
