#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk::dialogs
{

/** A file chooser request; flags are juce::FileBrowserComponent flags. */
struct FileRequest
{
    juce::String title;
    juce::File initial;
    juce::String patterns;
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
};

/** A file chooser on the screen: the desktop's own (zenity or kdialog) where there is one,
    else JUCE's file browser in a modal box, made to work from the keyboard: the name field
    holds the keyboard focus when the box opens, it takes typed text in every mode (also
    where several files can be chosen from the list), Return on a typed whole path of a
    file confirms it at once instead of only going to its folder, and Escape in it cancels
    the box as elsewhere in it. Deleting the chooser
    ends it without calling back. Message thread. */
class Chooser
{
public:
    using Done = std::function<void (const juce::Array<juce::File>&)>;

    /** Shows the chooser for the request; done gets the chosen files, none when cancelled. */
    Chooser (const FileRequest& request, Done done);
    ~Chooser();

private:
    class Box;
    std::unique_ptr<juce::FileChooser> desktopChooser;
    std::unique_ptr<Box> ownBox;

    JUCE_DECLARE_NON_COPYABLE (Chooser)
};

} // namespace vesk::dialogs
