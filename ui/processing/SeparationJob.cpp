/*
 * Runs a stem separation on the job's worker thread and keeps its outcome as a member until
 * completion passes it to the callback.
 */
#include "ui/processing/SeparationJob.h"

namespace vesk::stems
{

Job::Job (Request requestToRun, std::function<void (Outcome)> done)
    : PatientJobWindow (TRANS ("Separazione in dialoghi, musica ed effetti...")),
      request (std::move (requestToRun)),
      onDone (std::move (done))
{
}

Job::~Job()
{
    waitForWorker();
}

void Job::run()
{
    outcome = process (
        request,
        [this] (double fraction) {
            setProgress (fraction);
            // Progress never stops the run; a cancel goes through the last callback, where true
            // means stop.
            return true;
        },
        [this] (const juce::String& text) { setStatusMessage (text); },
        [this] { return ! keepGoing(); });
}

void Job::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (outcome);
}

} // namespace vesk::stems
