#pragma once

#include "export/VideoExport.h"
#include "model/Session.h"
#include "ui/dialogs/JobWindow.h"
#include "video/VideoJobs.h"

#include <functional>
#include <memory>

namespace vesk
{

struct VideoExportRequest
{
    std::shared_ptr<Session> session;   // a render copy (Session::cloneForRender) for this job alone
    double sampleRate = 0.0;
    juce::File videoFile;
    double videoOffset = 0.0;
    juce::File outputFile;
    juce::int64 rangeStart = 0, rangeEnd = 0;   // start >= end exports the whole session
    std::shared_ptr<video::BurnIn> burnIn;      // may be null
};

struct VideoExportOutcome
{
    bool ok = false;
    juce::String message;
};

/** The review video of the session behind the progress window "Esportazione video con
    mix...": exportVideoWithMix on a render copy of the session (guide tracks muted in the
    copy only), the bar at 0..0.4 during the mix and 0.4..1 during ffmpeg; cancel stops
    either. onDone gets the result and the message ("Video esportato in " + the path, or
    the error) once, on the message thread when the window has closed. The owner launches
    and deletes it. */
using VideoExportJob = JobWindow<VideoExportRequest, VideoExportOutcome>;

inline std::unique_ptr<VideoExportJob> makeVideoExportJob (VideoExportRequest request,
                                                           std::function<void (bool ok, const juce::String& message)> onDone)
{
    return std::make_unique<VideoExportJob> (
        TRANS ("Esportazione video con mix..."), std::move (request),
        [] (const VideoExportRequest& r, JobWindowBase& job) {
            VideoExportOutcome outcome;
            outcome.ok = exportVideoWithMix (*r.session, r.sampleRate, r.videoFile, r.videoOffset, r.outputFile, r.rangeStart,
                                             r.rangeEnd, r.burnIn.get(),
                                             [&job] (double fraction) { return job.advance (fraction); }, outcome.message);
            return outcome;
        },
        [done = std::move (onDone)] (VideoExportOutcome outcome) {
            if (done != nullptr)
                done (outcome.ok, outcome.message);
        });
}

} // namespace vesk
