#pragma once

#include "export/ExportEngine.h"
#include "export/ExportTargets.h"
#include "model/Session.h"
#include "ui/dialogs/JobWindow.h"

#include <memory>

namespace vesk
{

struct ExportRequest
{
    Session session;   // the job's own copy
    double sampleRate = 0.0;
    ExportOptions options;
    juce::File target;
    juce::String baseName;
};

/** One audio export on its own thread behind the progress window "Esportazione in
    corso...": exportAudio on the job's own copy of the session. onDone gets the result
    on the message thread when the window has closed, also after a cancel. */
using ExportJob = JobWindow<ExportRequest, ExportResult>;

inline std::unique_ptr<ExportJob> makeExportJob (ExportRequest request, ExportJob::Done onDone)
{
    return std::make_unique<ExportJob> (
        TRANS ("Esportazione in corso..."), std::move (request),
        [] (const ExportRequest& r, JobWindowBase& job) {
            return exportAudio (r.session, r.sampleRate, r.options, r.target, r.baseName,
                                [&job] (double fraction) { return job.advance (fraction); });
        },
        std::move (onDone));
}

} // namespace vesk
