/*
 * Splits the voices of a list of clips one after another on the worker thread, collecting one set
 * per finished clip. Completion then hands over the sets and the cancel flag.
 */
#include "ui/processing/VoiceJob.h"

#include "processing/voices/VoiceSplit.h"

namespace vesk
{

VoiceJob::VoiceJob (std::vector<Item> itemsToSplit, double rate,
                    std::function<void (std::vector<Project::VoiceSet>, bool)> done)
    : PatientJobWindow (TRANS ("Riconoscimento delle voci...")),
      items (std::move (itemsToSplit)),
      sampleRate (rate),
      onDone (std::move (done))
{
}

VoiceJob::~VoiceJob()
{
    waitForWorker();
}

void VoiceJob::run()
{
    const auto count = items.size();
    for (size_t i = 0; i < count; ++i)
    {
        // The fraction counts finished clips: the third of four starts at 0.5. An empty list never
        // enters the loop, so count is not zero here.
        setProgress ((double) i / (double) count);
        if (! keepGoing())
        {
            cancelled = true;
            break;
        }
        const auto& item = items[i];
        Project::VoiceSet set;
        set.clipId = item.clipId;
        set.segments = voices::split (item.asset->buffer, item.offset, item.length, sampleRate, voices::Params());
        results.push_back (std::move (set));
    }

    // A cancel during the last clip counts too: the user asked for nothing to change.
    if (! keepGoing())
        cancelled = true;
}

void VoiceJob::threadComplete (bool)
{
    // The results are moved out, so the job holds none after this call.
    if (onDone != nullptr)
        onDone (std::move (results), cancelled);
}

} // namespace vesk
