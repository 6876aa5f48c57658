/*
 * Converts a track picture to Base64 PNG text and back through memory streams; a step that fails
 * or yields no bytes ends in an empty text or a null image, so callers need only test the result.
 */
#include "model/TrackPicture.h"

#include "media/ImageDecoder.h"

namespace vesk
{

juce::String imageToBase64Png (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    juce::MemoryOutputStream png (256);
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png) || png.getDataSize() == 0)
        return {};

    return juce::Base64::toBase64 (png.getData(), png.getDataSize());
}

juce::Image imageFromBase64 (const juce::String& base64, int maxSide)
{
    if (base64.isEmpty())
        return {};

    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, base64) || bytes.getDataSize() == 0)
        return {};

    return decodeImage (bytes.getData(), bytes.getDataSize(), maxSide);
}

} // namespace vesk
