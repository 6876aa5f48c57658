#pragma once

#include "ui/look/Window.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vesk
{

/** A floating tool window of the main window. Its close button only calls onClose: what
    happens to the window is the opener's choice (usually a posted deletion). Starts on
    the desktop, resizable with a corner resizer, in the theme's background colour.
    Message thread. */
class BoothWindow : public theme::Window
{
public:
    BoothWindow (const juce::String& title, std::function<void()> closeCallback,
                 int titleBarButtons = juce::DocumentWindow::allButtons, bool nativeTitleBar = true);

    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoothWindow)
};

} // namespace vesk
