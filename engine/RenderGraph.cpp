/*
 * Builds the strip processors that a renderer runs for one session and reports their latencies.
 * live reuses the previous graph's processors where the strip is the same, while offline makes new
 * plug-in instances and hands them to new processors, matching both by position in the list from
 * stripsOf. Both set rendered and then call prepareMemory, which reads the session through it, as
 * the track latencies do later.
 */
#include "engine/RenderGraph.h"

#include "base/MessageThread.h"

#include <algorithm>
#include <unordered_map>

namespace vesk
{

namespace
{
// Every strip of a session, in the graph's order: the tracks, the master, aux, groups.
std::vector<std::shared_ptr<TrackLive>> stripsOf (const Session& session)
{
    std::vector<std::shared_ptr<TrackLive>> strips;
    strips.reserve (session.tracks.size() + 1 + session.aux.size() + session.groups.size());
    for (auto& track : session.tracks)
        strips.push_back (track.live);
    strips.push_back (session.master);
    for (auto& bus : session.aux)
        strips.push_back (bus);
    for (auto& bus : session.groups)
        strips.push_back (bus);
    return strips;
}

bool canSound (const Track& track)
{
    // Looks only at whether there are clips, so a track whose clips are all muted still counts.
    return ! track.clips.empty() || track.frozen != nullptr || track.live->armed.load() || track.live->monitor.load();
}

// An insert an offline render needs an instance of, and what came of making it.
struct Wanted
{
    const InsertSlot* slot = nullptr;
    size_t strip = 0;
    std::unique_ptr<juce::AudioProcessor> made;
    juce::String error;
};

void make (Wanted& w, double rate)
{
    // Ends with either an instance in w.made or a text in w.error. The maker's own message is
    // kept, and the general one covers a slot without a maker or a maker that gave no reason.
    const auto& slot = *w.slot;
    if (slot.maker != nullptr)
        w.made = slot.maker->make (slot.description, slot.pendingState, rate, RenderGraph::offlineBlockSize, true,
                                   w.error);
    if (w.made == nullptr && w.error.isEmpty())
        w.error = TRANS ("Impossibile caricare il plug-in.");
}
} // namespace

std::shared_ptr<RenderGraph> RenderGraph::live (const Session& session, const RenderGraph* previous)
{
    // Keyed by the strip's address, since a strip may have moved to another position in the new
    // session.
    std::unordered_map<const TrackLive*, std::shared_ptr<StripProcessor>> kept;
    if (previous != nullptr)
    {
        for (auto& processor : previous->tracks)
            kept.emplace (processor->stripPointer().get(), processor);
        kept.emplace (previous->masterStrip->stripPointer().get(), previous->masterStrip);
        for (auto& processor : previous->auxStrips)
            kept.emplace (processor->stripPointer().get(), processor);
        for (auto& processor : previous->groupStrips)
            kept.emplace (processor->stripPointer().get(), processor);
    }

    // A strip that stays keeps its processor; the previous graph holds every strip it
    // knows, so an address found here is that same strip.
    const auto processorFor = [&kept] (const std::shared_ptr<TrackLive>& strip)
    {
        if (const auto found = kept.find (strip.get()); found != kept.end())
            return found->second;
        return std::make_shared<StripProcessor> (strip);
    };

    auto graph = std::shared_ptr<RenderGraph> (new RenderGraph());
    // Must be set before prepareMemory, which looks up the session's tracks through it.
    graph->rendered = &session;
    graph->tracks.reserve (session.tracks.size());
    for (auto& track : session.tracks)
        graph->tracks.push_back (processorFor (track.live));
    graph->masterStrip = processorFor (session.master);
    for (size_t b = 0; b < graph->auxStrips.size(); ++b)
        graph->auxStrips[b] = processorFor (session.aux[b]);
    for (size_t b = 0; b < graph->groupStrips.size(); ++b)
        graph->groupStrips[b] = processorFor (session.groups[b]);

    // Carried-over processors are included, because a track that stayed may have gained its first
    // clip.
    graph->prepareMemory();
    return graph;
}

std::shared_ptr<RenderGraph> RenderGraph::offline (const Session& copy, double rate, juce::String& error,
                                                   const std::function<bool()>& keepWaiting)
{
    const auto strips = stripsOf (copy);

    // The chains are held here until every instance is made.
    std::vector<std::shared_ptr<InsertChain>> chains;
    std::vector<Wanted> wanted;
    for (size_t s = 0; s < strips.size(); ++s)
    {
        auto chain = strips[s]->currentChain();
        if (chain == nullptr)
            continue;
        for (auto& slot : chain->slots)
            if (slot != nullptr && ! slot->bypass.load() && slot->error.isEmpty())
                wanted.push_back ({ slot.get(), s, nullptr, {} });
        chains.push_back (std::move (chain));
    }

    // These pointers into wanted stay valid because nothing is added to it from here on.
    std::vector<Wanted*> onMessageThread;
    for (auto& w : wanted)
    {
        if (w.slot->maker != nullptr && w.slot->maker->needsMessageThread (w.slot->description))
            onMessageThread.push_back (&w);
        else
            make (w, rate);
    }

    // Stays false when no insert needs the message thread; keepWaiting is not passed on in that
    // case.
    bool cancelled = false;
    if (! onMessageThread.empty())
        cancelled = ! runOnMessageThread ([&onMessageThread, rate]
        {
            for (auto* w : onMessageThread)
                make (*w, rate);
        }, keepWaiting);

    // Every instance made belongs to a processor now, which hands it to the message
    // thread when the graph goes, failed or not.
    std::vector<std::vector<std::unique_ptr<juce::AudioProcessor>>> inserts (strips.size());
    // wanted runs strip by strip in slot order, so the instances of a strip keep the order of its
    // chain. The first failure is the one reported, and after a cancellation missing instances do
    // not count as failures.
    juce::String failure;
    for (auto& w : wanted)
    {
        if (w.made != nullptr)
            inserts[w.strip].push_back (std::move (w.made));
        else if (failure.isEmpty() && ! cancelled)
            failure = TRANS ("Plug-in ") + w.slot->name + TRANS (" non disponibile per il rendering: ") + w.error;
    }

    auto graph = std::shared_ptr<RenderGraph> (new RenderGraph());
    graph->rendered = &copy;
    const auto processor = [&] (size_t s) { return std::make_shared<StripProcessor> (strips[s], std::move (inserts[s])); };
    // One running index follows the order of stripsOf, and a change there must be made here too.
    // With three tracks, 0 to 2 are the tracks, 3 is the master, 4 and 5 the aux and 6 to 9 the
    // groups.
    size_t s = 0;
    for (; s < copy.tracks.size(); ++s)
        graph->tracks.push_back (processor (s));
    graph->masterStrip = processor (s++);
    for (auto& bus : graph->auxStrips)
        bus = processor (s++);
    for (auto& bus : graph->groupStrips)
        bus = processor (s++);

    if (cancelled)
    {
        error = TRANS ("Esportazione annullata.");
        return nullptr;
    }
    if (failure.isNotEmpty())
    {
        error = failure;
        return nullptr;
    }

    graph->prepareMemory();
    return graph;
}

void RenderGraph::prepareMemory() const
{
    for (auto& bus : auxStrips)
        bus->prepareMemory();
    for (auto& bus : groupStrips)
        bus->prepareMemory();

    // Relies on tracks and the session's tracks having the same order and length. The master is
    // not prepared here.
    for (size_t i = 0; i < tracks.size(); ++i)
        if (canSound (rendered->tracks[i]))
            tracks[i]->prepareMemory();
}

void RenderGraph::prepareMemoryFor (const TrackLive& strip) const
{
    // Searches the tracks alone and by address, so a bus, the master or a strip the graph does not
    // know changes nothing.
    for (auto& processor : tracks)
        if (processor->stripPointer().get() == &strip)
            processor->prepareMemory();
}

int RenderGraph::trackLatency (size_t index, double rate, bool fromAudioThread) const noexcept
{
    const auto& processor = *tracks[index];
    // The frozen render replaces the inserts, but RenderState still runs the limiter on a frozen
    // track, so the limiter's share is added below in both cases.
    int latency = rendered->tracks[index].frozen != nullptr ? 0 : processor.insertLatency (fromAudioThread);

    // Inserts of 100 samples and a lookahead of 64 give 163. RenderState::finishStrip subtracts
    // the same limiter share to find the lag at the fader, so the two must agree.
    if (processor.strip().limiter.load())
        latency += Limiter::lookaheadFor (rate) - 1;

    // The delay rings cannot hold back more than this, so a larger latency is compensated only in
    // part.
    return std::min (latency, maxCompensation);
}

int RenderGraph::busLatency (const StripProcessor& bus, bool fromAudioThread) noexcept
{
    // Bus limiters are left out because RenderState::renderBusStrip runs none.
    return std::min (bus.insertLatency (fromAudioThread), maxCompensation);
}

int RenderGraph::latencySamples() const
{
    // Tracks run side by side and feed the buses, so the slowest of each stage add up: tracks at
    // 100 and 300 with the slowest bus at 50 give 350. RenderState::beginCall forms the same sum
    // on the audio thread, where a busy chain counts as 0.
    int tracksMax = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        tracksMax = std::max (tracksMax, trackLatency (i, rendered->sampleRate, false));

    int busesMax = 0;
    for (auto& bus : auxStrips)
        busesMax = std::max (busesMax, busLatency (*bus, false));
    for (auto& bus : groupStrips)
        busesMax = std::max (busesMax, busLatency (*bus, false));

    return tracksMax + busesMax;
}

int RenderGraph::masterLatency (double rate, bool fromAudioThread) const noexcept
{
    // Not capped at maxCompensation, unlike tracks and buses, and not part of latencySamples, so a
    // caller that wants the whole delay must add it.
    int latency = masterStrip->insertLatency (fromAudioThread);
    if (masterStrip->strip().limiter.load())
        latency += Limiter::lookaheadFor (rate) - 1;
    return latency;
}

} // namespace vesk
