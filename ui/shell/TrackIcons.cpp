#include "ui/shell/TrackIcons.h"

namespace vesk
{

juce::String imageToBase64Png (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    juce::MemoryOutputStream png (256);
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png))
        return {};

    return juce::Base64::toBase64 (png.getData(), png.getDataSize());
}

juce::Image imageFromBase64 (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, text) || bytes.getDataSize() == 0)
        return {};

    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    return juce::ImageFileFormat::loadFrom (in);
}

} // namespace vesk
