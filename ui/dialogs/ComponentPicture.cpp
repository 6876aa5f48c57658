/*
 * Renders a component to an image and encodes it as PNG in memory first, so a failed encoding
 * never reaches the file.
 */
#include "ui/dialogs/ComponentPicture.h"

#include "base/RegularFile.h"

namespace vesk
{

// Bounds of 200 by 100 at scale 2 give 400 by 200 pixels.
bool writeComponentPicture (juce::Component& component, const juce::File& folder, const juce::String& baseName, float scale)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return writePngFile (component.createComponentSnapshot (component.getLocalBounds(), true, scale),
                         folder.getChildFile (baseName + ".png"));
}

bool writePngFile (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, encoded) && replaceRegularFile (file, encoded.getData(), encoded.getDataSize());
}

} // namespace vesk
