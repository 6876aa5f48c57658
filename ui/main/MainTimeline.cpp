#include "ui/main/MainTimeline.h"

#include "ui/main/MainComponent.h"

namespace vesk
{

void wireTimelineCommands (TimelineView::Actions& actions, MainComponent& main)
{
    auto* m = &main;
    actions.joinClips = [m] { m->joinSelected(); };
    actions.freezeTracks = [m] (const std::vector<int>& trackIds) { m->freezeTracks (trackIds); };
    actions.exportClips = [m] { m->exportSelectedClips(); };
    actions.exportOriginals = [m] { m->exportOriginalFiles(); };
}

} // namespace vesk
