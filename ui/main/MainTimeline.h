#pragma once

#include "ui/timeline/TimelineView.h"

namespace vesk
{

class MainComponent;

/** Gives the timeline's clip and track menus the main window's commands behind their
    items: joining the selected clips, freezing tracks, exporting the selected clips and
    their original files. The actions hold a plain
    pointer to the window, which owns the timeline. Message thread. */
void wireTimelineCommands (TimelineView::Actions& actions, MainComponent& main);

} // namespace vesk
