// The timeline joins the main window: it is created on the project and the engine, its
// header controls come from the settings, and its callbacks reach the main window's work.

#include "ui/main/MainComponent.h"

#include "base/Settings.h"
#include "model/Project.h"

namespace vesk
{

void MainComponent::createTimeline()
{
    timeline = std::make_unique<TimelineView> (*project, engine);
    addAndMakeVisible (*timeline);

    timeline->onTrackControlsChanged = [this] { settings::write (settings::trackControls, (int) timeline->headerControls); };
    timeline->onExport = [this] { exportDialog(); };

    timeline->onStretchClip = [this] (juce::int64 clipId, double ratio, juce::int64 newStart) {
        project->stretchClip (clipId, ratio, true, project->mediaFolder ("Elaborati"), renderCallback(), newStart);
    };
    timeline->onWarpClip = [this] (juce::int64 clipId, std::vector<warp::Anchor> anchors) {
        project->warpClip (clipId, std::move (anchors), project->mediaFolder ("Elaborati"), renderCallback(), -1);
    };
    connectEditDialogs();

    timeline->headerControls = (juce::uint8) (settings::read (settings::trackControls) & 255);
    timeline->repaint();
}

} // namespace vesk
