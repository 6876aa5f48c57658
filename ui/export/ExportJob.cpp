/*
 * Runs exportAudio on a worker and hands its result to onDone when the thread completes.
 */
#include "ui/export/ExportJob.h"

#include "export/ExportEngine.h"

namespace vesk
{

ExportJob::ExportJob (Session sessionToRender, double rate, ExportOptions exportOptions, juce::File targetFile,
                      juce::String base, std::function<void (ExportResult)> done)
    : PatientJobWindow (TRANS ("Esportazione in corso...")),
      session (std::move (sessionToRender)),
      sampleRate (rate),
      options (std::move (exportOptions)),
      target (std::move (targetFile)),
      baseName (std::move (base)),
      onDone (std::move (done))
{
}

ExportJob::~ExportJob()
{
    // The worker uses the members, so it must have ended before they are destroyed.
    waitForWorker();
}

void ExportJob::run()
{
    result = exportAudio (session, sampleRate, options, target, baseName, [this] (double fraction) {
        setProgress (fraction);
        return keepGoing();
    });
}

// The flag is ignored: onDone is called however the job ended.
void ExportJob::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (result);
}

} // namespace vesk
