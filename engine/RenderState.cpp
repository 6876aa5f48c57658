#include "engine/RenderState.h"

namespace vesk
{

RenderState::RenderState()
    : work (2, maxPiece)
{
    work.clear();
}

} // namespace vesk
