/*
 * Runs relink::findMissing over a session copy on the job's worker, then passes whatever result
 * that left to the callback.
 */
#include "ui/media/RelinkJob.h"

namespace vesk
{

RelinkJob::RelinkJob (juce::AudioFormatManager& f, std::shared_ptr<Session> copy, juce::File where, double rate,
                      juce::String video, std::function<void (relink::Result)> done)
    : PatientJobWindow (TRANS ("Cerco i media mancanti...")),
      formats (f),
      session (std::move (copy)),
      folder (std::move (where)),
      sampleRate (rate),
      videoName (std::move (video)),
      onDone (std::move (done))
{
}

RelinkJob::~RelinkJob()
{
    // The search reads session, folder and videoName from this object, so the worker has to end
    // before those members are destroyed.
    waitForWorker();
}

void RelinkJob::run()
{
    result = relink::findMissing (formats, *session, folder, sampleRate, videoName, [this] (double fraction) {
        setProgress (fraction);
        return keepGoing();
    });
}

void RelinkJob::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (result);
}

} // namespace vesk
