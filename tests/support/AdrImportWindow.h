#pragma once

// The cue-list import dialog the main window opened, found among the top-level windows.

#include "ui/adr/AdrImportDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::test
{
inline AdrImportDialog* openImportDialog()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (auto* dialog = dynamic_cast<AdrImportDialog*> (window->getContentComponent()))
                return dialog;
    return nullptr;
}
} // namespace vesk::test
