#pragma once

namespace vesk
{

/** Width in px of a mixer channel strip; the layout presets set it. Message thread. */
inline int mixerStripWidth = 108;

} // namespace vesk
