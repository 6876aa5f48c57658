/*
 * Turns PNG or JPEG bytes in memory into a juce::Image, choosing the decoder by the leading bytes;
 * a null image stands for failure. Both decoders check the size the header declares before
 * allocating pixels, decode into a packed 8-bit buffer and copy that into the image. libpng
 * reports errors by return value, but libjpeg's leave through longjmp, so the JPEG work is split:
 * an inner function holds the C state and an outer one owns the buffer and the image.
 */
#include "media/ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace vesk
{
namespace
{
// Larger pictures are refused rather than risking an allocation that cannot succeed.
bool sizeAcceptable (juce::uint64 width, juce::uint64 height, int maxSide)
{
    // 2^26 is 67,108,864 pixels: 16384 x 4096 just passes, while 16384 x 8192 is refused though
    // both sides fit. A negative maxSide becomes 0 and refuses everything.
    constexpr juce::uint64 maxPixels = (juce::uint64) 1 << 26;
    const auto side = (juce::uint64) juce::jlimit (0, 16384, maxSide);
    return width > 0 && height > 0 && width <= side && height <= side && width * height <= maxPixels;
}

juce::Image decodePng (const void* data, size_t size, int maxSide)
{
    // libpng's simplified API catches its own errors and reports them as a 0 result.
    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    if (! png_image_begin_read_from_memory (&png, data, size))
        return {};

    if (! sizeAcceptable (png.width, png.height, maxSide))
    {
        png_image_free (&png);
        return {};
    }

    // Read before the next line overwrites the format with RGBA, which would make every picture
    // seem to have alpha.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    // The size follows from the format just set, four bytes a pixel: 100 x 50 needs 20,000 bytes.
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (png));

    // A row stride of 0 means rows packed without gaps, which the indexing below relies on.
    if (! png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free (&png);
        return {};
    }

    const int width = (int) png.width, height = (int) png.height;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    // libpng delivers straight alpha while JUCE's ARGB images store it premultiplied; setting the
    // pixel through a Colour converts it.
    for (int y = 0; y < height; ++y)
    {
        const auto* src = pixels.data() + (size_t) y * (size_t) width * 4;
        for (int x = 0; x < width; ++x, src += 4)
            bitmap.setPixelColour (x, y, juce::Colour (src[0], src[1], src[2], hasAlpha ? src[3] : (png_byte) 255));
    }
    return image;
}

// `manager` must stay the first member: libjpeg knows only its address, and jpegFail casts that
// back to the whole struct.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's default handler exits the process, and error_exit must not return, so this jumps back
// to the setjmp.
void jpegFail (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1);
}

// Keeps libjpeg's messages off stderr.
void jpegQuiet (j_common_ptr) {}

struct JpegResult
{
    std::vector<JSAMPLE> pixels;
    int width = 0, height = 0;
};

// Holds no C++ object between setjmp and longjmp; what it produces lives in the caller.
bool decodeJpegInto (const void* data, size_t size, int maxSide, JpegResult& result)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error (&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.output_message = jpegQuiet;

    // Set before the first call that can fail, so even an error in jpeg_create_decompress has a
    // place to land.
    if (setjmp (error.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK || ! sizeAcceptable (info.image_width, info.image_height, maxSide))
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    // Greyscale and YCbCr pictures are converted to RGB; a CMYK one makes libjpeg raise an error,
    // which ends in false.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);

    // The output fields are settled once decompression has started, and the buffer size and row
    // offsets depend on them.
    if (info.output_components != 3 || ! sizeAcceptable (info.output_width, info.output_height, maxSide))
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    result.width = (int) info.output_width;
    result.height = (int) info.output_height;
    result.pixels.resize ((size_t) result.width * (size_t) result.height * 3);

    while (info.output_scanline < info.output_height)
    {
        // jpeg_read_scanlines advances output_scanline, which drives the loop. At width 100, row 2
        // starts at byte 600.
        JSAMPROW row = result.pixels.data() + (size_t) info.output_scanline * (size_t) result.width * 3;
        jpeg_read_scanlines (&info, &row, 1);
    }

    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const void* data, size_t size, int maxSide)
{
    JpegResult result;
    if (! decodeJpegInto (data, size, maxSide, result))
        return {};

    juce::Image image (juce::Image::RGB, result.width, result.height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    const auto* src = result.pixels.data();
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x, src += 3)
            bitmap.setPixelColour (x, y, juce::Colour (src[0], src[1], src[2]));
    return image;
}
} // namespace

juce::Image decodeImage (const void* data, size_t size, int maxSide)
{
    // The length check keeps the four signature bytes read below within the data.
    if (data == nullptr || size < 4)
        return {};

    // Unsigned, because 0x89 and 0xff would compare as negative values in a signed char.
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return decodePng (data, size, maxSide);

    if (bytes[0] == 0xff && bytes[1] == 0xd8)
        return decodeJpeg (data, size, maxSide);

    // JUCE's GIF loader, its only other format, crashes on damaged files as well.
    return {};
}

} // namespace vesk
