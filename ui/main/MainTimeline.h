#pragma once

#include "ui/timeline/TimelineView.h"

namespace vesk
{

class EditActions;
class ExportActions;

/** Gives the timeline's clip and track menus the main window's commands behind their
    items: joining the selected clips, freezing tracks, exporting the selected clips and
    their original files. The actions hold plain pointers to the rooms, which the window
    owns beside the timeline and keeps until after it. Message thread. */
void wireTimelineCommands (TimelineView::Actions& actions, EditActions& edits, ExportActions& exports);

} // namespace vesk
