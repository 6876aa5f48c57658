// Track icons and pictures: which icon a track shows, the vector icons and the emblem
// measured on their pixels, and pictures made from PNG and JPEG files written here.

#include "model/TrackRole.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"
#include "ui/look/TrackIcons.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// On a fully transparent background the alpha of a pixel is exactly how much of it the drawing
// covers, which the measurements below rely on.
const juce::Colour none (0x00000000u);

// Coverage of the painted pixels along a row: the width of what crosses it, in pixels.
float coveredWidth (const juce::Image& image, int row)
{
    // Partly covered edge pixels count by their fraction: 35 full pixels and two half ones give
    // 36. Everything on the row is added up, so the row must be crossed by the measured shape
    // alone.
    float sum = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
        sum += image.getPixelAt (x, row).getFloatAlpha();
    return sum;
}

// At the default size of 100 a pixel coordinate is also a percentage of the icon's side.
juce::Image icon (int type, int size = 100)
{
    return test::paintedImage (size, size, none, [&] (juce::Graphics& g) {
        drawIcon (g, type, { 0.0f, 0.0f, (float) size, (float) size }, juce::Colours::white);
    });
}

bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

juce::File writeImage (const juce::String& name, const juce::Image& image, juce::ImageFileFormat& format)
{
    auto file = test::testHome().getChildFile (name);
    // A juce::FileOutputStream appends to an existing file, so a file left by an earlier run would
    // keep its old bytes in front of the new picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A failed write is reported but does not stop the test, and the file is returned either way.
    // The stream closes on return, so the caller reads complete data.
    EXPECT_TRUE (out.openedOk() && format.writeImageToStream (image, out)) << name;
    return file;
}

juce::File truncatedCopy (const juce::File& file, const juce::String& name, size_t bytesKept)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto cut = test::testHome().getChildFile (name);
    // Asking for more bytes than the file has copies it whole, so a caller must pass fewer than
    // its size to get a damaged file.
    cut.replaceWithData (bytes.getData(), juce::jmin (bytesKept, bytes.getSize()));
    return cut;
}

// A picture whose left (or top) band of so many pixels is red and the rest blue.
juce::Image bandedPicture (int width, int height, int redColumns, int redRows)
{
    // The pixels start uninitialised, which is fine because the blue fill covers them all. The red
    // bands are painted over it, and a band of 0 columns or rows paints nothing.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), juce::Colour (0xff0000ffu));
    image.clear ({ 0, 0, redColumns, height }, juce::Colour (0xffff0000u));
    image.clear ({ 0, 0, width, redRows }, juce::Colour (0xffff0000u));
    return image;
}
} // namespace

TEST (TrackIcons, EffectiveIconAndWhetherATrackShowsOne)
{
    struct Case
    {
        int icon, role, effective;
    };
    // A positive icon wins over any role, 0 takes the icon of the role, and a negative one shows
    // nothing even for a role that has an icon. Roles outside the known ones give 0. There is no
    // upper limit: 9 comes back as 9.
    const Case cases[] = {
        { 0, roleDialogue, 1 }, { 0, roleMusicEffects, 2 }, { 0, roleEffects, 3 }, { 0, roleGuide, 4 },
        { 0, roleNone, 0 },     { 0, 5, 0 },                 { 0, -1, 0 },
        { 3, roleNone, 3 },     { 3, roleDialogue, 3 },      { 3, roleGuide, 3 },
        { -1, roleDialogue, 0 }, { -7, roleNone, 0 },       { 9, roleGuide, 9 },
    };
    const juce::Image picture (juce::Image::RGB, 4, 4, true);
    for (const auto& c : cases)
    {
        EXPECT_EQ (effectiveTrackIcon (c.icon, c.role), c.effective) << "icon " << c.icon << ", role " << c.role;
        // Whether a track shows an icon follows from the effective number alone, so 9 counts as
        // shown. A picture overrides even the rows whose effective icon is 0.
        EXPECT_EQ (trackHasIcon ({}, c.icon, c.role), c.effective >= 1) << "icon " << c.icon << ", role " << c.role;
        EXPECT_TRUE (trackHasIcon (picture, c.icon, c.role)) << "a picture always shows";
    }
}

TEST (TrackIcons, Names)
{
    // Numbers outside 1 to 4 have an empty name, on both sides of the range.
    const std::pair<int, const char*> cases[] = { { 1, "Voice-over" }, { 2, "Musica" }, { 3, "Effetti" },
                                                  { 4, "Cuffie" },     { 0, "" },       { 5, "" }, { -1, "" } };
    for (const auto& [type, name] : cases)
        EXPECT_EQ (trackIconName (type), juce::String (name)) << type;
}

TEST (TrackIcons, StrokeIsNinePercentOfTheWidthAtLeast1Point2)
{
    // The microphone's stand is a vertical stroke from 0.74 to 0.92 of the height, alone
    // on the row at 0.83. Drawn magnified onto 100 x 100 pixels, its width reads exactly.
    struct Case
    {
        float iconWidth, expected;
    };
    // Nine percent of 10 is 0.9, which the minimum raises to 1.2; for 20 and 40 it is 1.8 and 3.6,
    // above the minimum. The minimum therefore decides for icons narrower than about 13.3.
    for (const auto& c : { Case { 10.0f, 1.2f }, Case { 40.0f, 3.6f }, Case { 20.0f, 1.8f } })
    {
        // The zoom makes every icon fill the 100 pixels, so row 83 is always 0.83 of the height.
        // For a width of 10 the zoom is 10 and the stroke covers 12 pixels; dividing by the zoom
        // gives 1.2 again.
        const auto zoom = 100.0f / c.iconWidth;
        const auto image = test::paintedImage (100, 100, none, [&] (juce::Graphics& g) {
            g.addTransform (juce::AffineTransform::scale (zoom));
            drawIcon (g, 1, { 0.0f, 0.0f, c.iconWidth, c.iconWidth }, juce::Colours::white);
        });
        EXPECT_NEAR (coveredWidth (image, 83) / zoom, c.expected, 0.02f) << c.iconWidth << " px wide";
    }
}

TEST (TrackIcons, VectorIconShapes)
{
    struct Case
    {
        int type;
        std::vector<juce::Point<int>> inked, clear;
    };
    // Points are percentages of the icon's side. Each icon has points that must be painted and
    // gaps that must stay open, so a shape filled by mistake fails as surely as a missing one.
    const Case cases[] = {
        { 1, { { 50, 30 }, { 50, 83 }, { 40, 92 } }, { { 12, 60 }, { 50, 64 } } },               // microphone
        { 2, { { 34, 73 }, { 47, 40 }, { 72, 42 } }, { { 50, 90 }, { 20, 20 } } },               // note
        { 3, { { 50, 50 }, { 50, 12 }, { 88, 50 }, { 75, 24 } }, { { 60, 12 }, { 10, 90 } } },   // star
        { 4, { { 19, 60 }, { 81, 60 }, { 50, 12 }, { 19, 40 } }, { { 50, 50 }, { 50, 90 } } },  // headphones
    };
    for (const auto& c : cases)
    {
        const auto image = icon (c.type);
        // Painted points may be slightly see-through from smoothing at an edge, hence a threshold,
        // while clear points must have no coverage at all.
        for (auto p : c.inked)
            EXPECT_GT (image.getPixelAt (p.x, p.y).getAlpha(), 200) << "icon " << c.type << " at " << p.x << ", " << p.y;
        for (auto p : c.clear)
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << "icon " << c.type << " at " << p.x << ", " << p.y;
    }

    for (int type : { 0, 5, -1 })
        EXPECT_TRUE (isEmpty (icon (type))) << "icon " << type << " draws nothing";

    // Mapped to the area: the same icon moved by (30, 20) is the same pixels moved.
    const auto moved = test::paintedImage (100, 100, none, [] (juce::Graphics& g) {
        // The offset is in whole pixels, so edge smoothing falls on the same pixels in both images
        // and they can be compared exactly. The moved icon ends at 80 by 70, inside the image.
        drawIcon (g, 3, { 30.0f, 20.0f, 50.0f, 50.0f }, juce::Colours::white);
    });
    const auto atOrigin = icon (3, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (moved.getPixelAt (x + 30, y + 20), atOrigin.getPixelAt (x, y)) << x << ", " << y;
}

TEST (TrackIcons, EmblemWithoutPictureIsTheEffectiveIconInset)
{
    struct Case
    {
        int icon, role, drawn;
    };
    for (const auto& c : { Case { 0, roleDialogue, 1 }, Case { 0, roleGuide, 4 }, Case { 3, roleDialogue, 3 } })
    {
        const auto emblem = test::paintedImage (60, 60, none, [&] (juce::Graphics& g) {
            drawTrackIcon (g, {}, c.icon, c.role, { 5.0f, 5.0f, 50.0f, 50.0f }, juce::Colours::white);
        });
        const auto expected = test::paintedImage (60, 60, none, [&] (juce::Graphics& g) {
            // The emblem's area runs from 5 to 55 and the icon inside it from 9 to 51, an inset of
            // 4 pixels on every side.
            drawIcon (g, c.drawn, { 9.0f, 9.0f, 42.0f, 42.0f }, juce::Colours::white);
        });
        EXPECT_TRUE (test::samePixels (emblem, expected)) << "icon " << c.icon << ", role " << c.role;
    }

    // With neither a picture, an icon nor a role, the effective icon is 0 and the emblem paints
    // nothing, not even a frame.
    const auto nothing = test::paintedImage (60, 60, none, [] (juce::Graphics& g) {
        drawTrackIcon (g, {}, 0, roleNone, { 5.0f, 5.0f, 50.0f, 50.0f }, juce::Colours::white);
    });
    EXPECT_TRUE (isEmpty (nothing));
}

TEST (TrackIcons, EmblemWithPictureFillsRoundedArea)
{
    juce::Image red (juce::Image::RGB, 96, 96, false);
    red.clear (red.getBounds(), juce::Colour (0xffff0000u));

    const auto emblem = test::paintedImage (60, 60, none, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white.withAlpha (0.1f));   // the picture ignores the colour's alpha
        // Icon and role both point to the microphone, so a red centre shows that the picture takes
        // precedence. The area covers pixels 10 to 49, which makes 9 the first column outside it.
        drawTrackIcon (g, red, 1, roleDialogue, { 10.0f, 10.0f, 40.0f, 40.0f }, juce::Colours::white);
    });
    EXPECT_EQ (emblem.getPixelAt (30, 30), juce::Colour (0xffff0000u)) << "the picture, not the microphone";
    // The corner arc is centred on (18, 18). The middle of pixel (10, 10) lies 7.5 away in both
    // directions, about 10.6 in all, which is beyond the radius of 8.
    EXPECT_EQ (emblem.getPixelAt (10, 10).getAlpha(), 0) << "corner cut with radius 8";
    EXPECT_EQ (emblem.getPixelAt (9, 30).getAlpha(), 0) << "nothing outside the area";
    // The picture is pure red, so green in this edge pixel can come only from the white frame.
    EXPECT_GT (emblem.getPixelAt (10, 30).getGreen(), 60) << "the frame in the given colour";
}

TEST (TrackPictures, CentredSquareScaledTo96)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    // Landscape PNG: the centred 1080 x 1080 square starts at column 420.
    const auto wide = squareTrackPicture (writeImage ("wide.png", bandedPicture (1920, 1080, 420, 0), png));
    ASSERT_TRUE (wide.isValid());
    EXPECT_EQ (wide.getWidth(), trackPictureSide);
    EXPECT_EQ (wide.getHeight(), trackPictureSide);
    int redPixels = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            redPixels += wide.getPixelAt (x, y).getRed() > 0 ? 1 : 0;
    EXPECT_EQ (redPixels, 0) << "nothing of the red band outside the square";

    // One column more of red and the square's first column is red.
    const auto edge = squareTrackPicture (writeImage ("edge.png", bandedPicture (1920, 1080, 440, 0), png));
    ASSERT_TRUE (edge.isValid());
    EXPECT_GT (edge.getPixelAt (0, 48).getRed(), 128);
    EXPECT_EQ (edge.getPixelAt (95, 48).getRed(), 0);

    // Portrait JPEG: the square starts at row 150.
    const auto tall = squareTrackPicture (writeImage ("tall.jpg", bandedPicture (600, 900, 0, 150), jpeg));
    ASSERT_TRUE (tall.isValid());
    EXPECT_EQ (tall.getBounds(), juce::Rectangle<int> (0, 0, 96, 96));
    for (int x : { 0, 48, 95 })
        for (int y : { 4, 48, 95 })
        {
            const auto p = tall.getPixelAt (x, y);
            EXPECT_TRUE (p.getBlue() > 200 && p.getRed() < 60) << x << ", " << y << " " << test::argb (p);
        }

    // A square stays itself.
    const auto square = squareTrackPicture (writeImage ("square.png", bandedPicture (300, 300, 150, 0), png));
    ASSERT_TRUE (square.isValid());
    for (int x : { 0, 10 })
        EXPECT_GT (square.getPixelAt (x, 48).getRed(), 240) << x;
    for (int x : { 85, 95 })
        EXPECT_GT (square.getPixelAt (x, 48).getBlue(), 240) << x << ": edges keep their colour";
    for (int y : { 0, 95 })
        EXPECT_GT (square.getPixelAt (20, y).getRed(), 240) << "row " << y;
}

TEST (TrackPictures, UnreadableFilesGiveNoPictureAndTheTrackKeepsItsIcon)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // These two intact files are the source of the cut copies, and they are decoded themselves at
    // the end, which shows that the failures come from the cutting and not from how the files were
    // written.
    const auto goodPng = writeImage ("good.png", bandedPicture (200, 100, 50, 0), png);
    const auto goodJpeg = writeImage ("good.jpg", bandedPicture (200, 100, 50, 0), jpeg);
    auto text = test::testHome().getChildFile ("note.png");
    text.replaceWithText ("not a picture");

    // The cases cover data that starts well and breaks off, content that does not match its
    // extension, and paths with no file to read. All must end in an invalid image.
    const std::pair<const char*, juce::File> files[] = {
        { "truncated PNG", truncatedCopy (goodPng, "cut.png", (size_t) goodPng.getSize() / 2) },
        { "JPEG cut in its headers", truncatedCopy (goodJpeg, "cut.jpg", 100) },
        { "text named .png", text },
        { "missing file", test::testHome().getChildFile ("missing.png") },
        { "a folder", test::testHome() },
    };
    for (const auto& [name, file] : files)
    {
        const auto picture = squareTrackPicture (file);
        EXPECT_FALSE (picture.isValid()) << name;

        // With no picture the guide track shows its headphones.
        const auto emblem = test::paintedImage (60, 60, none, [&] (juce::Graphics& g) {
            // The invalid image itself is passed on, as a caller would do without checking it. It
            // must act like no picture at all, so icon 0 with the guide role gives icon 4.
            drawTrackIcon (g, picture, 0, roleGuide, { 5.0f, 5.0f, 50.0f, 50.0f }, juce::Colours::white);
        });
        const auto headphones = test::paintedImage (60, 60, none, [] (juce::Graphics& g) {
            drawIcon (g, 4, { 9.0f, 9.0f, 42.0f, 42.0f }, juce::Colours::white);
        });
        EXPECT_TRUE (test::samePixels (emblem, headphones)) << name;
    }

    EXPECT_TRUE (squareTrackPicture (goodPng).isValid());
    EXPECT_TRUE (squareTrackPicture (goodJpeg).isValid());

    // A JPEG cut in its picture data still decodes, its missing rows padded grey by libjpeg
    // (as in any viewer): a picture of the usual size.
    const auto halfJpeg = squareTrackPicture (truncatedCopy (goodJpeg, "half.jpg", (size_t) goodJpeg.getSize() / 2));
    // Either outcome is accepted: no picture, or one with the full 96 by 96 bounds. Only a picture
    // of another size fails.
    if (halfJpeg.isValid())
        EXPECT_EQ (halfJpeg.getBounds(), juce::Rectangle<int> (0, 0, 96, 96));
}
