/*
 * Sets up the clip info window around a panel it creates for the project, and passes a press of
 * the close button on to whoever set onClose.
 */
#include "ui/main/InfoLineWindow.h"

#include "ui/look/Theme.h"
#include "ui/timeline/InfoLinePanel.h"

namespace vesk
{

InfoLineWindow::InfoLineWindow (Project& project)
    : theme::Window (TRANS ("Info clip (Info Line)"), theme::colourTable.bg,
                     juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      panel (new InfoLinePanel (project))
{
    setUsingNativeTitleBar (true);
    // The window deletes the panel from here on, so the member stays a plain pointer.
    setContentOwned (panel, true);
    setResizable (true, false);
    setAlwaysOnTop (true);
    setResizeLimits (640, 150, 1800, 260);
    centreWithSize (860, 170);
    // Shown last, once size and place are final.
    setVisible (true);
}

InfoLineWindow::~InfoLineWindow() = default;

void InfoLineWindow::closeButtonPressed()
{
    // The callback may delete this window: it runs from a copy.
    if (auto callback = onClose)
        callback();
}

} // namespace vesk
