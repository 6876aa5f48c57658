#include "ui/dialogs/ComponentPicture.h"

namespace vesk
{

bool writeComponentPicture (juce::Component& component, const juce::File& folder, const juce::String& baseName, float scale)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto file = folder.getChildFile (baseName + ".png");
    if (file.exists() && ! file.deleteFile())
        return false;

    juce::FileOutputStream stream (file, 32768);
    if (! stream.openedOk())
        return false;

    const auto picture = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (picture, stream))
    {
        stream.flush();
        file.deleteFile();
        return false;
    }
    stream.flush();
    return stream.getStatus().wasOk();
}

} // namespace vesk
