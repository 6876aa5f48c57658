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

void Project::replaceAutomationLane (int trackId, int lane, std::vector<AutoPoint> points)
{
    auto* track = findTrack (trackId);
    if (track == nullptr)
        return;

    for (auto& point : points)
        context.nextPointId = std::max (context.nextPointId, point.id + 1);
    sortLane (points);
    automationLane (*track, lane) = std::move (points);
    publish();
}

} // namespace vesk
