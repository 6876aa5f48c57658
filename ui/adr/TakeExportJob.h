#pragma once

#include "adr/AdrExports.h"
#include "ui/dialogs/JobWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

struct TakeExportRequest
{
    std::vector<TakeToExport> takes;
    juce::File folder;
};

struct TakeExportOutcome
{
    int written = 0;
    juce::StringArray errors;
};

/** The active takes written as Broadcast-WAV files on their own thread behind the progress
    window "Esportazione in corso...": writeTakes of the takes it was given, whose cancel
    removes the file being written and writes no other. onDone gets the number of files
    written, the errors and whether cancel was pressed, on the message thread when the
    window has closed. The owner launches and deletes it. */
using TakeExportJob = JobWindow<TakeExportRequest, TakeExportOutcome>;

inline std::unique_ptr<TakeExportJob> makeTakeExportJob (
    std::vector<TakeToExport> takes, juce::File folder,
    std::function<void (int written, const juce::StringArray& errors, bool cancelled)> onDone)
{
    auto job = std::make_unique<TakeExportJob> (
        TRANS ("Esportazione in corso..."), TakeExportRequest { std::move (takes), std::move (folder) },
        [] (const TakeExportRequest& r, JobWindowBase& window) {
            TakeExportOutcome outcome;
            outcome.written = writeTakes (r.takes, r.folder, outcome.errors,
                                          [&window] (double fraction) { return window.advance (fraction); });
            return outcome;
        },
        nullptr);
    // Whether cancel was pressed is read when the window has closed.
    if (onDone != nullptr)
        job->onDone = [done = std::move (onDone), window = job.get()] (TakeExportOutcome outcome) {
            done (outcome.written, outcome.errors, window->cancelPressed());
        };
    return job;
}

} // namespace vesk
