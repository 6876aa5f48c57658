/*
 * Holds every input of an export by value or shared pointer, runs exportVideoWithMix over them in
 * run(), and keeps the success flag and message in members until threadComplete passes both to the
 * callback.
 */
#include "ui/media/VideoExportJob.h"

#include "export/VideoExport.h"

namespace vesk
{

VideoExportJob::VideoExportJob (std::shared_ptr<Session> copy, double rate, juce::File video, double offset,
                                juce::File output, juce::int64 start, juce::int64 end,
                                std::shared_ptr<video::BurnIn> request,
                                std::function<void (bool, const juce::String&)> done)
    : PatientJobWindow (TRANS ("Esportazione video con mix...")),
      session (std::move (copy)),
      sampleRate (rate),
      videoFile (std::move (video)),
      outputFile (std::move (output)),
      videoOffset (offset),
      rangeStart (start),
      rangeEnd (end),
      burnIn (std::move (request)),
      onDone (std::move (done))
{
}

VideoExportJob::~VideoExportJob()
{
    // run() reads this object's members until it returns, so the wait must come before they are
    // destroyed.
    waitForWorker();
}

void VideoExportJob::run()
{
    // burnIn is passed as a raw pointer, null when none was requested; the member keeps the object
    // alive for the whole call.
    ok = exportVideoWithMix (*session, sampleRate, videoFile, videoOffset, outputFile, rangeStart, rangeEnd, burnIn.get(),
                             [this] (double fraction) {
                                 setProgress (fraction);
                                 return keepGoing();
                             },
                             message);
}

void VideoExportJob::threadComplete (bool)
{
    if (onDone != nullptr)
        onDone (ok, message);
}

} // namespace vesk
