#include "ui/media/CutJob.h"

#include "video/VideoJobs.h"

namespace vesk
{

CutJob::CutJob (juce::File film, double s,
                std::function<void (bool, const std::vector<double>&, const juce::String&)> done)
    : PatientJobWindow (TRANS ("Analisi del video: ricerca dei tagli...")),
      videoFile (std::move (film)),
      sensitivity (s),
      onDone (std::move (done))
{
}

CutJob::~CutJob()
{
    waitForWorker();
}

void CutJob::run()
{
    // A fraction below 0 (while ffmpeg runs) makes the bar show that it is busy.
    ok = video::detectSceneCuts (videoFile, sensitivity, [this] (double fraction) {
        setProgress (fraction);
        return keepGoing();
    }, cuts, error);
}

void CutJob::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (ok, cuts, error);
}

} // namespace vesk
