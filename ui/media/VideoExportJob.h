#pragma once

#include "model/Session.h"
#include "ui/dialogs/PatientJobWindow.h"
#include "video/VideoJobs.h"

#include <functional>
#include <memory>

namespace vesk
{

/** The review video of the session behind the progress window "Esportazione video con
    mix...": exportVideoWithMix on a render copy of the session (guide tracks muted in the
    copy only), the bar at 0..0.4 during the mix and 0.4..1 during ffmpeg; cancel stops
    either. onDone gets the result and the message ("Video esportato in " + the path, or
    the error) once, on the message thread when the window has closed. The owner launches
    and deletes it. Message thread, except run. */
class VideoExportJob : public PatientJobWindow
{
public:
    /** copy: a render copy of the session (Session::cloneForRender) for this job alone;
        start >= end exports the whole session; burnIn may be null. */
    VideoExportJob (std::shared_ptr<Session> copy, double sampleRate, juce::File video, double videoOffset,
                    juce::File output, juce::int64 start, juce::int64 end, std::shared_ptr<video::BurnIn> burnIn,
                    std::function<void (bool ok, const juce::String& message)> onDone);
    ~VideoExportJob() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    const std::shared_ptr<Session> session;
    const double sampleRate;
    const juce::File videoFile, outputFile;
    const double videoOffset;
    const juce::int64 rangeStart, rangeEnd;
    const std::shared_ptr<video::BurnIn> burnIn;
    std::function<void (bool, const juce::String&)> onDone;

    // Written by run, read once the thread has ended.
    bool ok = false;
    juce::String message;
};

} // namespace vesk
