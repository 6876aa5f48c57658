// Track pictures in their session-file form: PNG in standard Base64.

#include "model/TrackPicture.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (TrackPictureBase64, ImageSurvivesTheRoundTrip)
{
    // Every pixel different, with partial transparency, so a lossy or shifted copy shows.
    juce::Image picture (juce::Image::ARGB, 96, 96, true);
    // The largest channel value is 2 * 95 = 190, so no cast wraps and each x, y pair has its own
    // colour.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 2), (juce::uint8) (y * 2), (juce::uint8) (x + y), (juce::uint8) 255));
    // Fully opaque and fully transparent pixels pass through premultiplied alpha unchanged, which
    // allows an exact comparison below.
    picture.setPixelAt (5, 7, juce::Colours::transparentBlack);

    const auto text = imageToBase64Png (picture);
    ASSERT_TRUE (text.isNotEmpty());
    EXPECT_EQ (text.length() % 4, 0);
    EXPECT_TRUE (text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));
    EXPECT_TRUE (text.startsWith ("iVBORw0KGgo")) << "not a PNG file";

    const auto back = imageFromBase64 (text);
    // Validity and size are asserted first, because the pixel loop relies on a 96 by 96 image.
    ASSERT_TRUE (back.isValid());
    ASSERT_EQ (back.getWidth(), 96);
    ASSERT_EQ (back.getHeight(), 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ (back.getPixelAt (x, y).getARGB(), picture.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST (TrackPictureBase64, NoPictureAndBadTextGiveNothing)
{
    EXPECT_TRUE (imageToBase64Png ({}).isEmpty());

    struct Case { const char* name; juce::String text; };
    // The last case keeps 40 characters, ten whole Base64 groups, so it decodes to 30 bytes and
    // has to fail as an image instead.
    const Case cases[] = {
        { "empty", {} },
        { "not Base64", "this is not base64!" },
        { "cut short", "iVBORw0KGgoAAAANSUhEUgAAAA" },
        { "Base64 of text", juce::Base64::toBase64 ("hello, no picture here") },
        { "a PNG cut in half", imageToBase64Png (juce::Image (juce::Image::RGB, 32, 32, true)).substring (0, 40) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (imageFromBase64 (c.text).isValid()) << c.name;
}

TEST (TrackPictureBase64, APictureLargerThanTheLimitIsNone)
{
    for (auto format : { "png", "jpeg" })
    {
        // Only the width passes the limit, by one pixel; a height of 8 is well within it, so one
        // side alone must be enough for a refusal.
        const juce::Image wide (juce::Image::RGB, maxTrackPictureSide + 1, 8, true);
        juce::MemoryOutputStream file;
        if (juce::String (format) == "png")
            juce::PNGImageFormat().writeImageToStream (wide, file);
        else
            juce::JPEGImageFormat().writeImageToStream (wide, file);
        const auto text = juce::Base64::toBase64 (file.getData(), file.getDataSize());

        EXPECT_FALSE (imageFromBase64 (text, maxTrackPictureSide).isValid()) << format;
        // The same text loads under the default limit, which shows that the refusal above came
        // from the size and not from the format or the encoding.
        EXPECT_EQ (imageFromBase64 (text).getWidth(), maxTrackPictureSide + 1) << format << ": within the default limit";
    }
}
