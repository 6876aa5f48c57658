/*
 * Sets up the floating cue window: at least 860 by 600, always on top.
 */
#include "ui/main/AdrWindow.h"

namespace vesk
{

AdrWindow::AdrWindow (std::function<void()> closeCallback)
    : BoothWindow (TRANS ("Cue ZEV - Quillory"), std::move (closeCallback))
{
    setResizeLimits (860, 600, 4000, 3000);
    setAlwaysOnTop (true);
}

} // namespace vesk
