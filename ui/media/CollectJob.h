#pragma once

#include "media/Asset.h"
#include "media/MediaPaths.h"
#include "model/VideoAsset.h"
#include "ui/dialogs/JobWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** One copy order: the audio asset and/or the video being collected (either may be null),
    and other assets whose paths name the same file another way: all follow the one copy. */
struct CollectItem
{
    std::shared_ptr<Asset> asset;
    std::shared_ptr<VideoAsset> video;
    juce::File source;
    juce::File destination;
    std::vector<std::shared_ptr<Asset>> sameFile;
};

struct CollectOutcome
{
    std::vector<CollectItem> items;   // all of them once every one was copied, else none
    juce::String error;
};

/** Copies media files into the session's folder behind the progress window "Raccolta dei
    media...": the items in order, each copy written whole beside its destination before it
    replaces it. The first that cannot be copied ends the job with "Impossibile copiare " and
    its name (the copies made before stay); a cancel ends it with no text, also in the
    middle of one file's copy (within one piece of the copy: no partial file is left).
    onDone gets the items and an empty text when every one was copied, else an empty list
    and the error, once, on the message thread when the window has closed. The owner
    launches and deletes it. */
using CollectJob = JobWindow<std::vector<CollectItem>, CollectOutcome>;

inline std::unique_ptr<CollectJob> makeCollectJob (std::vector<CollectItem> items,
                                                   std::function<void (std::vector<CollectItem>, const juce::String& error)> onDone)
{
    return std::make_unique<CollectJob> (
        TRANS ("Raccolta dei media..."), std::move (items),
        [] (const std::vector<CollectItem>& orders, JobWindowBase& job) {
            CollectOutcome outcome;
            const auto n = orders.size();
            for (size_t i = 0; i < n; ++i)
            {
                if (! job.keepGoing())
                    return outcome;

                job.setProgress ((double) i / (double) n);
                job.setStatusMessage (orders[i].source.getFileName());
                // The cancel is heard inside a long copy too, which then leaves no partial file.
                if (! replaceWithCopy (orders[i].source, orders[i].destination, [&job] { return job.keepGoing(); }))
                {
                    if (job.keepGoing())
                        outcome.error = TRANS ("Impossibile copiare ") + orders[i].source.getFileName();
                    return outcome;
                }
            }
            if (job.keepGoing())
                outcome.items = orders;
            return outcome;
        },
        [done = std::move (onDone)] (CollectOutcome outcome) {
            if (done != nullptr)
                done (std::move (outcome.items), outcome.error);
        });
}

} // namespace vesk
