#include "ui/dialogs/ComponentPicture.h"

namespace vesk
{

bool writeComponentPicture (juce::Component& component, const juce::File& folder, const juce::String& baseName, float scale)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return writePngFile (component.createComponentSnapshot (component.getLocalBounds(), true, scale),
                         folder.getChildFile (baseName + ".png"));
}

bool writePngFile (const juce::Image& image, const juce::File& file)
{
    if (file.exists() && ! file.deleteFile())
        return false;

    juce::FileOutputStream stream (file, 32768);
    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, stream))
    {
        stream.flush();
        file.deleteFile();
        return false;
    }
    stream.flush();
    return stream.getStatus().wasOk();
}

} // namespace vesk
