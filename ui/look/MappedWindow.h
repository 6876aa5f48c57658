#pragma once

namespace vesk::theme
{

/** Whether the X server shows the native window (a top-level window's handle from its
    peer): its map state is viewable, so a window manager has taken it and shown it. False
    without a display, or when the state cannot be read. Message thread. */
bool isMappedOnServer (void* nativeWindow);

} // namespace vesk::theme
