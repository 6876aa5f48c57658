/*
 * Copies files in order on a worker thread: run() leaves its result in ok and error, and
 * threadComplete() passes it to onDone.
 */
#include "ui/media/CollectJob.h"

#include "media/MediaPaths.h"

namespace vesk
{

CollectJob::CollectJob (std::vector<Item> list, std::function<void (std::vector<Item>, const juce::String&)> done)
    : PatientJobWindow (TRANS ("Raccolta dei media...")), items (std::move (list)), onDone (std::move (done))
{
}

CollectJob::~CollectJob()
{
    // run() uses this class's members, which are destroyed before the base class.
    waitForWorker();
}

void CollectJob::run()
{
    const auto n = items.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (! keepGoing())
            return;

        setProgress ((double) i / (double) n);
        setStatusMessage (items[i].source.getFileName());
        if (! replaceWithCopy (items[i].source, items[i].destination))
        {
            error = TRANS ("Impossibile copiare ") + items[i].source.getFileName();
            return;
        }
    }
    // A cancel leaves ok false and error empty, so onDone gets neither items nor text.
    ok = keepGoing();
}

void CollectJob::threadComplete (bool)
{
    if (onDone == nullptr)
        return;
    if (ok)
        onDone (items, {});
    else
        onDone ({}, error);
}

} // namespace vesk
