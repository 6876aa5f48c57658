/*
 * Runs writeTakes over the given takes, each progress call also asking whether to go on, then
 * hands the count, the errors and the cancel state to onDone.
 */
#include "ui/adr/TakeExportJob.h"

namespace vesk
{

TakeExportJob::TakeExportJob (std::vector<TakeToExport> toWrite, juce::File destination, Done done)
    : PatientJobWindow (TRANS ("Esportazione in corso...")),
      takes (std::move (toWrite)),
      folder (std::move (destination)),
      onDone (std::move (done))
{
}

TakeExportJob::~TakeExportJob()
{
    // run() works on this object's members, so it must end before they go.
    waitForWorker();
}

void TakeExportJob::run()
{
    written = writeTakes (takes, folder, errors, [this] (double fraction) {
        setProgress (fraction);
        return keepGoing();
    });
}

void TakeExportJob::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (written, errors, cancelPressed());
}

} // namespace vesk
