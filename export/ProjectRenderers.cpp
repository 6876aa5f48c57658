#include "export/ProjectRenderers.h"

#include "engine/ClipPlayback.h"
#include "export/ExportEngine.h"
#include "model/Project.h"

namespace vesk
{

void connectRenderers (Project& project)
{
    project.renderTrack = renderTrackToFile;
    project.mixClips = mixClips;
}

} // namespace vesk
