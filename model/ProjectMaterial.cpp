/*
 * Swaps one track's whole clip list for another and publishes the result.
 */
#include "model/Automation.h"
#include "model/ProjectClips.h"

namespace vesk
{

void ProjectClips::replaceTrackClips (size_t trackIndex, std::vector<Clip> clips)
{
    if (trackIndex >= context.session.tracks.size())
        return;

    // Keeps nextClipId above each incoming id, so later clips get unused ones.
    for (auto& clip : clips)
        context.nextClipId = std::max (context.nextClipId, clip.id + 1);
    context.session.tracks[trackIndex].clips = std::move (clips);
    context.frame.publish();
}

} // namespace vesk
