/*
 * Gives the detached video a window of its own, whose closing is left entirely to the opener's
 * callback.
 */
#include "ui/main/VideoWindow.h"

namespace vesk
{

VideoWindow::VideoWindow (std::function<void()> closeCallback)
    : theme::Window ("Video - Quillory", juce::Colour (0xff08090bu), juce::DocumentWindow::allButtons, true),
      onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (480, 360, 8000, 6000);
    setAlwaysOnTop (true);
}

void VideoWindow::closeButtonPressed()
{
    // The callback may delete this window: it runs from a copy.
    if (auto callback = onClose)
        callback();
}

bool VideoWindow::keyPressed (const juce::KeyPress& key)
{
    // Escape in a window that is not full screen also returns false, so other handlers can still
    // use it.
    if (key == juce::KeyPress::escapeKey && isFullScreen())
    {
        setFullScreen (false);
        return true;
    }
    return false;
}

} // namespace vesk
