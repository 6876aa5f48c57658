#include "model/Session.h"

#include "base/MessageThread.h"
#include "model/StripFields.h"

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

// A strip of the copy: the settings, and the chain as descriptions (with the inserts not
// yet made when withPending, which only the message thread may read). The pairs whose
// state must be read on the message thread are left in `later`.
std::shared_ptr<TrackLive> freshStrip (const TrackLive& source, std::vector<SlotPair>& later, bool withPending = false)
{
    auto strip = std::make_shared<TrackLive>();
    copyStripSettings (*strip, source);
    if (withPending)
        strip->pendingInserts = source.pendingInserts;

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

// Gives each strip of out, a copy of source, a fresh strip of its own.
void giveFreshStrips (Session& out, const Session& source, bool withPending)
{
    std::vector<SlotPair> later;
    for (auto& track : out.tracks)
        track.live = freshStrip (*track.live, later, withPending);

    out.master = freshStrip (*source.master, later, withPending);
    for (size_t i = 0; i < source.aux.size(); ++i)
        out.aux[i] = freshStrip (*source.aux[i], later, withPending);
    for (size_t i = 0; i < source.groups.size(); ++i)
        out.groups[i] = freshStrip (*source.groups[i], later, withPending);

    if (! later.empty())
        runOnMessageThread ([&later]
        {
            for (auto& [slot, copy] : later)
                copy->pendingState = slot->currentState();
        });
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

    giveFreshStrips (out, *this, false);
    out.computeCrossfades();
    out.assignLanes();
}

void Session::cloneForSave (Session& out) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    out = *this;
    out.video = nullptr;
    giveFreshStrips (out, *this, true);
}

} // namespace vesk
