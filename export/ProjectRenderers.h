#pragma once

#include "model/ProjectLinks.h"

namespace vesk
{

/** The renders that the session model cannot reach on its own, for a project's
    construction: the one-track render of the freeze (renderTrackToFile) and the
    playback's clip mixing of the join (mixClips). It holds no state; any thread. */
TrackRenderer& projectRenderer();

} // namespace vesk
