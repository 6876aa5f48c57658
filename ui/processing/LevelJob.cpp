/*
 * Runs a levelling request on the job's worker thread, feeding progress and status to the window,
 * and hands the stored outcome to the callback at completion.
 */
#include "ui/processing/LevelJob.h"

namespace vesk::level
{

Job::Job (Request requestToRun, std::function<void (Outcome)> done)
    : PatientJobWindow (TRANS ("Livello del volume: analisi...")),
      request (std::move (requestToRun)),
      onDone (std::move (done))
{
}

Job::~Job()
{
    // The worker uses request and outcome, so it must end before they are destroyed.
    waitForWorker();
}

void Job::run()
{
    outcome = process (
        request,
        [this] (double fraction) {
            setProgress (fraction);
            return keepGoing();
        },
        [this] (const juce::String& text) { setStatusMessage (text); });
}

void Job::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (outcome);
}

} // namespace vesk::level
