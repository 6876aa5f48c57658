#pragma once

#include "ui/dialogs/JobWindow.h"
#include "video/VideoJobs.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

struct CutRequest
{
    juce::File videoFile;
    double sensitivity = 0.0;   // 0..1
};

struct CutOutcome
{
    bool ok = false;
    std::vector<double> cuts;   // seconds of the film
    juce::String error;
};

/** The picture cuts of a film found on their own thread behind the progress window
    "Analisi del video: ricerca dei tagli...": video::detectSceneCuts with the window's
    progress bar, whose cancel stops ffmpeg at once. onDone gets the result flag, the cut
    times in seconds of the film and the error text ("Analisi annullata." after a cancel)
    on the message thread when the window has closed. The owner launches and deletes it. */
using CutJob = JobWindow<CutRequest, CutOutcome>;

inline std::unique_ptr<CutJob> makeCutJob (
    juce::File video, double sensitivity,
    std::function<void (bool ok, const std::vector<double>& cutTimes, const juce::String& error)> onDone)
{
    return std::make_unique<CutJob> (
        TRANS ("Analisi del video: ricerca dei tagli..."), CutRequest { std::move (video), sensitivity },
        [] (const CutRequest& request, JobWindowBase& job) {
            // A fraction below 0 (while ffmpeg runs) makes the bar show that it is busy.
            CutOutcome outcome;
            outcome.ok = video::detectSceneCuts (request.videoFile, request.sensitivity,
                                                 [&job] (double fraction) { return job.advance (fraction); },
                                                 outcome.cuts, outcome.error);
            return outcome;
        },
        [done = std::move (onDone)] (CutOutcome outcome) {
            if (done != nullptr)
                done (outcome.ok, outcome.cuts, outcome.error);
        });
}

} // namespace vesk
