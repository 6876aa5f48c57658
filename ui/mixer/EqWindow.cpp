/*
 * Sets up a fixed-size native window with minimise and close buttons, and hands a close press to
 * the owner's callback.
 */
#include "ui/mixer/EqWindow.h"

namespace vesk
{

EqWindow::EqWindow (const juce::String& title, juce::Colour background)
    : theme::Window (title, background, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
}

void EqWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

} // namespace vesk
