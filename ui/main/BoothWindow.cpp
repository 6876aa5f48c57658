#include "ui/main/BoothWindow.h"
#include "ui/look/Theme.h"

namespace vesk
{

BoothWindow::BoothWindow (const juce::String& title, std::function<void()> closeCallback, int titleBarButtons,
                          bool nativeTitleBar)
    : theme::Window (title, theme::colourTable.bg, titleBarButtons, true),
      onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (nativeTitleBar);
    setResizable (true, true);
}

void BoothWindow::closeButtonPressed()
{
    // The callback may delete this window: it runs from a copy.
    if (auto callback = onClose)
        callback();
}

} // namespace vesk
