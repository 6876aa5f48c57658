/*
 * Reconforms the project from an old and a new edit list, in one call or in two halves: a job
 * prepares the lists, then its completion finishes the work on the project. The dialog's panel
 * holds just a function that leads to the split run. Both ways end in the same repaint, which acts
 * for an apply and does nothing for a preview.
 */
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
    repaintAfter (apply);
    return text;
}

void ReconformActions::reconformInBackground (const juce::File& oldEdl, const juce::File& newEdl, bool addMarkers,
                                              bool saveVersionFirst, bool apply, std::function<void (const juce::String&)> done)
{
    // Copied here so that the job never reads the project; the completion compares them with the
    // settings of its own moment.
    const auto format = project.settings().tcFormat;
    const auto start = project.settings().tcStart;
    jobs.launch ([weak = juce::WeakReference<ReconformActions> (this), oldEdl, newEdl, format, start, addMarkers, saveVersionFirst,
                  apply, done = std::move (done)] (const JobStamp&) -> JobLauncher::Completion {
        // Shared, so that copying the completion copies a pointer and not the prepared lists.
        auto prepared = std::make_shared<reconform::Prepared> (reconform::prepare (oldEdl, newEdl, format, start));
        return [weak, prepared, oldEdl, newEdl, format, start, addMarkers, saveVersionFirst, apply, done] (JobFate) {
            // Gone while the job ran: done is not called. If either time-code setting has changed,
            // the prepared lists are dropped and the run starts again from the two files.
            if (weak == nullptr)
                return;
            // The bounds were checked against the time-code start of the launch.
            const auto text = weak->project.settings().tcStart == start && weak->project.settings().tcFormat == format
                                  ? reconform::finish (weak->project, *prepared, addMarkers, saveVersionFirst, apply)
                                  : reconform::run (weak->project, oldEdl, newEdl, addMarkers, saveVersionFirst, apply);
            weak->repaintAfter (apply);
            done (text);
        };
    });
}

void ReconformActions::repaintAfter (bool apply)
{
    if (apply)
    {
        ui.repaintTimeline();
        ui.cueOverlayChanged();
    }
}

void ReconformActions::reconformDialog()
{
    // The panel may outlive this object, so it holds a weak reference and gets an empty text once
    // that is null.
    auto run = [weak = juce::WeakReference<ReconformActions> (this)] (const juce::File& oldEdl, const juce::File& newEdl,
                                                                      bool addMarkers, bool saveFirst, bool apply,
                                                                      ReconformPanel::Done done) {
        if (weak != nullptr)
            weak->reconformInBackground (oldEdl, newEdl, addMarkers, saveFirst, apply, std::move (done));
        else
            done ({});
    };
    auto panel = std::make_unique<ReconformPanel> (std::move (run), project.file() != juce::File());
    panel->setSize (620, 520);
    ui.launchDialog (std::move (panel), TRANS ("ReConform: nuovo montaggio"), true);
}

} // namespace vesk
