// Image files in memory: valid ones decode as JUCE decodes them, damaged ones give a
// null image instead of taking the process down.

#include "media/ImageDecoder.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
juce::Image testPicture (juce::Image::PixelFormat format)
{
    juce::Image picture (format, 40, 30, true);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 6), (juce::uint8) (y * 8), (juce::uint8) (200 - x - y),
                                                    (juce::uint8) (format == juce::Image::ARGB ? 64 + x * 4 : 255)));
    return picture;
}

juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::Image decodeWithJuce (const juce::MemoryBlock& file)
{
    juce::MemoryInputStream in (file, false);
    return juce::ImageFileFormat::loadFrom (in);
}

void expectSamePixels (const juce::Image& a, const juce::Image& b, const char* name)
{
    ASSERT_TRUE (a.isValid()) << name;
    ASSERT_TRUE (b.isValid()) << name;
    ASSERT_EQ (a.getWidth(), b.getWidth()) << name;
    ASSERT_EQ (a.getHeight(), b.getHeight()) << name;
    EXPECT_EQ (a.hasAlphaChannel(), b.hasAlphaChannel()) << name;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << name << " at " << x << "," << y;
}
} // namespace

TEST (ImageDecoder, ValidFilesDecodeAsJuceDecodesThem)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    struct Case { const char* name; juce::MemoryBlock file; };
    const Case cases[] = {
        { "PNG with alpha", encode (png, testPicture (juce::Image::ARGB)) },
        { "PNG without alpha", encode (png, testPicture (juce::Image::RGB)) },
        { "JPEG", encode (jpeg, testPicture (juce::Image::RGB)) },
    };
    for (const auto& c : cases)
        expectSamePixels (decodeImage (c.file.getData(), c.file.getSize()), decodeWithJuce (c.file), c.name);
}

TEST (ImageDecoder, DamagedFilesGiveNullImages)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto pngFile = encode (png, testPicture (juce::Image::ARGB));
    const auto jpegFile = encode (jpeg, testPicture (juce::Image::RGB));

    // A PNG cut anywhere before its closing 12-byte IEND chunk fails; one that lost only
    // part of IEND still holds every pixel.
    for (size_t cut = 0; cut < pngFile.getSize(); cut += 3)
    {
        const auto image = decodeImage (pngFile.getData(), cut);
        if (cut < pngFile.getSize() - 12)
            ASSERT_FALSE (image.isValid()) << "PNG cut at " << cut;
        else
            expectSamePixels (image, decodeWithJuce (pngFile), "PNG without its end");
    }

    auto garbled = pngFile;
    garbled[pngFile.getSize() / 2] = (char) (garbled[pngFile.getSize() / 2] ^ 0x55);
    EXPECT_FALSE (decodeImage (garbled.getData(), garbled.getSize()).isValid()) << "PNG with a changed byte";

    // A JPEG cut inside its headers fails; one cut in its picture data may come out with a
    // grey bottom (libjpeg pads it), but always at its own size.
    for (size_t cut = 0; cut < jpegFile.getSize(); cut += 5)
    {
        const auto image = decodeImage (jpegFile.getData(), cut);
        if (cut < 200)
            ASSERT_FALSE (image.isValid()) << "JPEG cut at " << cut;
        else if (image.isValid())
            ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (40, 30)) << "JPEG cut at " << cut;
    }

    const char text[] = "neither a picture nor empty";
    EXPECT_FALSE (decodeImage (text, sizeof (text)).isValid());
    EXPECT_FALSE (decodeImage (nullptr, 0).isValid());
}

// JUCE's GIF reader crashes on damaged files, so GIF is refused rather than read.
TEST (ImageDecoder, GifIsRefused)
{
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                  ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';' };
    EXPECT_FALSE (decodeImage (gif, sizeof (gif)).isValid());
}
