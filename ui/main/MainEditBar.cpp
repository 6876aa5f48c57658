// The edit bar joins the main window: its tools, sliders and ADATTA drive the timeline,
// and the timeline keeps it in step; Return and Escape apply or drop a Time Warp edit.

#include "ui/main/MainComponent.h"

#include "model/EditMode.h"
#include "model/Project.h"
#include "ui/main/CommandBindings.h"
#include "ui/main/CommandTable.h"

namespace vesk
{

void MainComponent::createEditBar()
{
    editBar = std::make_unique<EditBar> (commandManager);
    addAndMakeVisible (*editBar);

    editBar->onToolSelected = [this] (Tool tool) { timeline->setTool (tool); };
    editBar->onTrackHeight = [this] (int px) { timeline->setAllTrackHeights (px); };
    editBar->onFitHeights = [this] { timeline->fitTrackHeights(); };
    editBar->onZoom = [this] (double spp) { timeline->setSamplesPerPixel (spp); };

    timeline->onViewChanged = [this] { editBar->showZoom (timeline->samplesPerPixel); };
    timeline->onToolChanged = [this] (Tool tool) {
        editBar->setActiveTool (tool);
        menuItemsChanged();
    };

    editBar->showZoom (timeline->samplesPerPixel);
    editBar->setEditModeText (editModeName (project->editMode));
}

namespace commands
{

namespace
{
void warpPending (MainComponent& m, CommandState& s) { s.active = m.timeline->warpClipId != 0; }
} // namespace

const BindingList& editBarBindings()
{
    static const BindingList list {
        { CommandIds::timeWarpApply, [] (MainComponent& m) { m.timeline->applyWarp(); }, warpPending },
        { CommandIds::timeWarpClearPoints, [] (MainComponent& m) { m.timeline->cancelWarp(); }, warpPending },
    };
    return list;
}

} // namespace commands
} // namespace vesk
