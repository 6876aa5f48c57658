#include "model/Automation.h"
#include "model/Project.h"

namespace vesk
{

void Project::replaceTrackClips (size_t trackIndex, std::vector<Clip> clips)
{
    if (trackIndex >= context.session.tracks.size())
        return;

    for (auto& clip : clips)
        context.nextClipId = std::max (context.nextClipId, clip.id + 1);
    context.session.tracks[trackIndex].clips = std::move (clips);
    publish();
}

} // namespace vesk
