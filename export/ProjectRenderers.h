#pragma once

namespace vesk
{

class Project;

/** Gives the project the renders that the session model cannot reach on its own: the
    one-track render of the freeze (renderTrackToFile) and the playback's clip mixing of
    the join (mixClips). The owner of a project calls it once. Message thread. */
void connectRenderers (Project& project);

} // namespace vesk
