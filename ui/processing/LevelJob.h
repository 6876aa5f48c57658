#pragma once

#include "export/TrackLevelling.h"
#include "ui/dialogs/JobWindow.h"

#include <memory>

namespace vesk::level
{

/** The levelling of a request's tracks on its own thread behind the progress window
    "Livello del volume: analisi...", with the window's progress bar and status line.
    Cancel asks the render or the reading to stop and the window waits for it. onDone gets
    the outcome on the message thread when the window has closed, also after a cancel (then
    cancelled is set). */
using Job = JobWindow<Request, Outcome>;

inline std::unique_ptr<Job> makeJob (Request request, Job::Done onDone)
{
    return std::make_unique<Job> (
        TRANS ("Livello del volume: analisi..."), std::move (request),
        [] (const Request& r, JobWindowBase& job) {
            return process (r, [&job] (double fraction) { return job.advance (fraction); },
                            [&job] (const juce::String& text) { job.setStatusMessage (text); });
        },
        std::move (onDone));
}

} // namespace vesk::level
