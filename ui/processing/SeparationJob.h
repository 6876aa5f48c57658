#pragma once

#include "processing/stems/SeparationRun.h"
#include "ui/dialogs/JobWindow.h"

#include <memory>

namespace vesk::stems
{

/** One stem separation on its own thread behind the progress window "Separazione in
    dialoghi, musica ed effetti...": process on the job's copy of the request, with the
    window's progress bar and status line. Cancel asks the run to stop (it ends the model's
    calls under way) and the window waits for it. onDone gets the outcome on the message
    thread when the window has closed, also after a cancel (then cancelled is set and
    nothing is to be shown). */
using Job = JobWindow<Request, Outcome>;

inline std::unique_ptr<Job> makeJob (Request request, Job::Done onDone)
{
    return std::make_unique<Job> (
        TRANS ("Separazione in dialoghi, musica ed effetti..."), std::move (request),
        [] (const Request& r, JobWindowBase& job) {
            return process (
                r,
                [&job] (double fraction) {
                    job.setProgress (fraction);
                    return true;
                },
                [&job] (const juce::String& text) { job.setStatusMessage (text); }, [&job] { return ! job.keepGoing(); });
        },
        std::move (onDone));
}

} // namespace vesk::stems
