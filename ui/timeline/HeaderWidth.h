#pragma once

namespace vesk
{

/** Width in pixels of the timeline's track headers: 264 for the standard layout, 232 for
    the compact and 320 for the large one. The main window sets it when it applies a
    layout, before it lays the window out again; every timeline x is measured from it.
    Message thread. */
inline int headerWidth = 264;

/** The main window's name for the same width. */
inline int& trackHeaderWidth = headerWidth;

} // namespace vesk
