/*
 * Points four of the timeline's callbacks at the edit and export commands; each lambda copies a
 * plain pointer, so both command objects must outlive the callbacks.
 */
#include "ui/main/MainTimeline.h"

#include "ui/main/EditActions.h"
#include "ui/main/ExportActions.h"

namespace vesk
{

void wireTimelineCommands (TimelineView::Actions& actions, EditActions& edits, ExportActions& exports)
{
    auto* e = &edits;
    auto* x = &exports;
    actions.joinClips = [e] { e->joinSelected(); };
    actions.freezeTracks = [e] (const std::vector<int>& trackIds) { e->freezeTracks (trackIds); };
    actions.exportClips = [x] { x->exportSelectedClips(); };
    actions.exportOriginals = [x] { x->exportOriginalFiles(); };
}

} // namespace vesk
