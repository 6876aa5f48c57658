#pragma once

namespace vesk
{

/** The largest piece of audio a renderer works on at once, in samples: the size of every
    work buffer of a render, live or offline. */
inline constexpr int maxRenderPiece = 2048;

} // namespace vesk
