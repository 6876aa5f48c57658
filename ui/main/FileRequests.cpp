/*
 * Builds the requests that file choosers open with, both starting on the desktop, and tests what a
 * chooser hands back; no chooser is opened and no file touched here.
 */
#include "ui/main/FileRequests.h"
#include "base/ChildFile.h"

namespace vesk
{

juce::File desktopFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

dialogs::FileRequest saveRequest (const juce::String& title, const juce::String& fileName, const juce::String& extension)
{
    dialogs::FileRequest request;
    request.title = title;
    // The extension comes without its dot: "Mix" and "wav" give "Mix.wav" here and "*.wav" as the
    // pattern.
    request.initial = childFile (desktopFolder(), fileName + "." + extension);
    request.patterns = "*." + extension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    return request;
}

dialogs::FileRequest folderRequest (const juce::String& title)
{
    dialogs::FileRequest request;
    request.title = title;
    request.initial = desktopFolder();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    return request;
}

bool choseAFile (const juce::Array<juce::File>& chosen)
{
    // Neither an empty array nor a default File as first entry counts as a choice.
    return ! chosen.isEmpty() && chosen.getFirst() != juce::File();
}

} // namespace vesk
