#pragma once

#include "engine/StripProcessor.h"
#include "model/Session.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** The processors one renderer runs for one session: a StripProcessor for every track
    (by position), the master, the two aux and the four group buses. The session gives
    what plays and the settings; the graph holds what the renderer keeps. It refers to the
    session without owning it: its owner keeps both alive together.

    The live engine builds a graph for every published session and carries over the
    processors of the strips that stay (their filters, envelopes, delays and memory, and
    through the strips' chains the plug-in instances), so an edit re-creates nothing. An
    offline render builds one graph with instances of its own. */
class RenderGraph
{
public:
    /** Largest delay, in samples, that delay compensation and track delays apply. */
    static constexpr int maxCompensation = StripProcessor::delayRingSize - 1;

    /** Largest block a processor of an offline render is prepared for. */
    static constexpr int offlineBlockSize = 2048;

    /** The live engine's graph for a published session: the processors of previous (may
        be null) for the same strips are carried over, new strips get new ones, and the
        strips that can sound get their render memory (prepareMemory). Not for the audio
        thread. */
    static std::shared_ptr<RenderGraph> live (const Session& session, const RenderGraph* previous);

    /** An offline render's graph for a render copy (Session::cloneForRender): every insert
        of the copy that is not bypassed and has no error becomes an instance of its own,
        made by the insert's maker from its description and saved state, non-real-time,
        prepared at rate for offlineBlockSize (those of plug-ins that live on the message
        thread are made there, in one call that the render waits for); render memory for
        the strips that can sound. Null when an insert cannot be made: error then names it
        ("Plug-in ... non disponibile per il rendering: ..."), or reads
        "Esportazione annullata." when keepWaiting (may be empty; asked every 50 ms while
        the message thread is awaited) answered false. Never touches a live instance. Not
        for the audio or the message thread's audio work. */
    static std::shared_ptr<RenderGraph> offline (const Session& copy, double rate, juce::String& error,
                                                 const std::function<bool()>& keepWaiting = {});

    const Session& session() const noexcept { return *rendered; }

    size_t trackCount() const noexcept { return tracks.size(); }
    StripProcessor& track (size_t index) const noexcept { return *tracks[index]; }
    StripProcessor& master() const noexcept { return *masterStrip; }
    StripProcessor& aux (size_t bus) const noexcept { return *auxStrips[bus]; }
    StripProcessor& group (size_t bus) const noexcept { return *groupStrips[bus]; }

    /** Gives render memory to the aux and group buses and to every track that can sound:
        one with clips or a frozen render, or an armed or monitored input. Tracks with
        nothing to play get none, so that memory follows what the session holds; a track
        armed after the graph was built gets it at the next call. Not for the audio thread. */
    void prepareMemory() const;

    /** Gives render memory to the processor of this track strip, when the graph has one,
        whether or not the track can sound yet: a track about to hear its input. Not for
        the audio thread. */
    void prepareMemoryFor (const TrackLive& strip) const;

    /** Latency that delay compensation counts for track index: the latency of its inserts
        (none while a frozen render stands in for them) plus, with its limiter on, the
        limiter's latency at rate; at most maxCompensation. From the audio thread a live
        chain is only try-locked (0 when busy). */
    int trackLatency (size_t index, double rate, bool fromAudioThread) const noexcept;

    /** Latency of a bus's inserts, at most maxCompensation. */
    static int busLatency (const StripProcessor& bus, bool fromAudioThread) noexcept;

    /** The compensation latency of the session: the largest track latency plus the largest
        aux or group bus latency, as a render with compensation on finds it. Waits for live
        chain locks, so never the audio thread. */
    int latencySamples() const;

    /** Latency of the master strip: its inserts plus, with its limiter on, the limiter's
        latency at rate. */
    int masterLatency (double rate, bool fromAudioThread) const noexcept;

private:
    RenderGraph() = default;

    const Session* rendered = nullptr;
    std::vector<std::shared_ptr<StripProcessor>> tracks;
    std::shared_ptr<StripProcessor> masterStrip;
    std::array<std::shared_ptr<StripProcessor>, Session::numAuxBuses> auxStrips;
    std::array<std::shared_ptr<StripProcessor>, Session::numGroupBuses> groupStrips;

    JUCE_DECLARE_NON_COPYABLE (RenderGraph)
};

} // namespace vesk
