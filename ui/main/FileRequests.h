#pragma once

#include "ui/dialogs/Dialogs.h"

namespace vesk
{

/** The user's desktop folder, where the main window's choosers start. */
juce::File desktopFolder();

/** A save chooser for fileName.extension in the desktop folder, showing "*.extension",
    with the warning before overwriting. */
dialogs::FileRequest saveRequest (const juce::String& title, const juce::String& fileName, const juce::String& extension);

/** A chooser of one folder, starting in the desktop folder. */
dialogs::FileRequest folderRequest (const juce::String& title);

/** The chooser handed back a file (not cancelled). */
bool choseAFile (const juce::Array<juce::File>& chosen);

} // namespace vesk
