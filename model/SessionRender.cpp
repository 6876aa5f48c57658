#include "model/Session.h"

#include "base/MessageThread.h"

#include <utility>
#include <vector>

namespace vesk
{

namespace
{
// A render copy's insert: what the session says of the live one, with its present state.
std::shared_ptr<InsertSlot> describedCopy (const InsertSlot& slot)
{
    auto copy = std::make_shared<InsertSlot>();
    copy->description = slot.description;
    copy->unreadDescription = slot.unreadDescription;
    copy->name = slot.name;
    copy->error = slot.error;
    copy->bypass = slot.bypass.load();
    copy->maker = slot.maker;
    return copy;
}

bool stateOnMessageThread (const InsertSlot& slot)
{
    return slot.maker != nullptr && slot.maker->needsMessageThread (slot.description);
}

using SlotPair = std::pair<std::shared_ptr<InsertSlot>, std::shared_ptr<InsertSlot>>;   // live, copy

// A strip of the copy: the settings, and the chain as descriptions. The pairs whose
// state must be read on the message thread are left in `later`.
std::shared_ptr<TrackLive> freshStrip (const TrackLive& source, std::vector<SlotPair>& later)
{
    auto strip = std::make_shared<TrackLive>();
    strip->copySettingsFrom (source);

    const auto chain = source.currentChain();
    if (chain == nullptr)
        return strip;

    auto copied = std::make_shared<InsertChain>();
    for (auto& slot : chain->slots)
    {
        if (slot == nullptr)
            continue;

        auto copy = describedCopy (*slot);
        if (stateOnMessageThread (*slot))
            later.emplace_back (slot, copy);
        else
            copy->pendingState = slot->currentState();
        copied->slots.push_back (std::move (copy));
    }
    strip->chainLock.noteSlots (! copied->slots.empty());
    strip->chain = std::move (copied);   // the strip is not shared yet
    return strip;
}
} // namespace

void Session::cloneForRender (Session& out) const
{
    out.sampleRate = sampleRate;
    out.tracks = tracks;
    out.markers = markers;
    out.adrCues = adrCues;
    out.trackGroups.clear();
    out.video = nullptr;

    std::vector<SlotPair> later;
    for (auto& track : out.tracks)
        track.live = freshStrip (*track.live, later);

    out.master = freshStrip (*master, later);
    for (size_t i = 0; i < aux.size(); ++i)
        out.aux[i] = freshStrip (*aux[i], later);
    for (size_t i = 0; i < groups.size(); ++i)
        out.groups[i] = freshStrip (*groups[i], later);

    if (! later.empty())
        runOnMessageThread ([later]
        {
            for (auto& [slot, copy] : later)
                copy->pendingState = slot->currentState();
        });

    out.computeCrossfades();
    out.assignLanes();
}

} // namespace vesk
