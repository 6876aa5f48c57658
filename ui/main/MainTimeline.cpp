// The timeline joins the main window: it is created on the project and the engine, its
// header controls come from the settings, and its callbacks reach the main window's work.

#include "ui/main/MainComponent.h"

#include "engine/Settings.h"
#include "model/Project.h"

namespace vesk
{

void MainComponent::createTimeline()
{
    timeline = std::make_unique<TimelineView> (*project, engine);
    addAndMakeVisible (*timeline);

    timeline->onTrackControlsChanged = [this] { settings::write (settings::trackControls, (int) timeline->headerControls); };
    timeline->onExport = [this] { exportDialog(); };

    juce::Component::SafePointer<MainComponent> safe (this);
    const auto report = [safe] (const juce::String& error) {
        if (safe != nullptr && error.isNotEmpty())
            showWarning (error);
    };

    timeline->onStretchClip = [this, report] (juce::int64 clipId, double ratio, juce::int64 newStart) {
        project->stretchClip (clipId, ratio, true, project->mediaFolder ("Elaborati"), report, newStart);
    };
    timeline->onWarpClip = [this, report] (juce::int64 clipId, std::vector<warp::Anchor> anchors) {
        project->warpClip (clipId, std::move (anchors), project->mediaFolder ("Elaborati"), report, -1);
    };

    timeline->headerControls = (juce::uint8) (settings::read (settings::trackControls) & 255);
    timeline->repaint();
}

} // namespace vesk
