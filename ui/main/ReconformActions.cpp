#include "ui/main/ReconformActions.h"

#include "export/Reconform.h"
#include "model/Project.h"
#include "ui/export/ReconformPanel.h"
#include "ui/main/MainUi.h"

namespace vesk
{

ReconformActions::ReconformActions (Project& p, MainUi& u) : project (p), ui (u)
{
}

ReconformActions::~ReconformActions() = default;

juce::String ReconformActions::reconform (const juce::File& oldEdl, const juce::File& newEdl, bool addMarkers,
                                          bool saveVersionFirst, bool apply)
{
    auto text = reconform::run (project, oldEdl, newEdl, addMarkers, saveVersionFirst, apply);
    if (apply)
    {
        ui.repaintTimeline();
        ui.cueOverlayChanged();
    }
    return text;
}

void ReconformActions::reconformDialog()
{
    auto run = [weak = juce::WeakReference<ReconformActions> (this)] (const juce::File& oldEdl, const juce::File& newEdl,
                                                                      bool addMarkers, bool saveFirst, bool apply) {
        return weak != nullptr ? weak->reconform (oldEdl, newEdl, addMarkers, saveFirst, apply) : juce::String();
    };
    auto panel = std::make_unique<ReconformPanel> (std::move (run), project.currentFile != juce::File());
    panel->setSize (620, 520);
    ui.launchDialog (std::move (panel), TRANS ("ReConform: nuovo montaggio"), true);
}

} // namespace vesk
