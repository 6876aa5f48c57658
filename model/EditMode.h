#pragma once

namespace vesk
{

/** How deleting and moving clips treat their neighbours; stored as an int by the project. */
enum EditMode : int
{
    editNormal = 0,
    editRipple = 1,
    editShuffle = 2
};

} // namespace vesk
