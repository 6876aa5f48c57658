#pragma once

#include "engine/RenderState.h"
#include "engine/StripTicket.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk
{

class RenderGraph;

/** The renderer of offline jobs (mix-down, exports, freeze): the session rendered piece
    by piece as RenderState::render does it, with the track strips run on a pool of
    worker threads and mixed on the calling thread in track order, so that its samples
    are those of the single-thread render whatever the thread count.

    The workers take a batch of pieces at a time, the strips of one group of tracks over
    every piece of the batch as one unit of work, while the calling thread mixes the batch before (the
    sends, the buses and the bus stage) and hands each of its pieces to the caller (the
    master strip, the file): that serial part runs beside the next batch's strips.

    The graph is the render's own (RenderGraph::offline): a track's processor and its
    inserts run on the one thread that claimed its group for a batch, so no instance ever
    runs on two threads at once. The workers take the caller's floating-point mode
    (denormals) at every batch.

    One per offline render, used from one job thread; never the audio thread. */
class OfflineRenderer
{
public:
    /** threads: the threads that run strips; 0 or less means one per core. A render uses
        at most one per group of tracks; with one it is the plain single-thread render.
        With more, that many workers run the strips while the calling thread mixes, and it
        runs a group itself only when one is left unclaimed once it has mixed. */
    explicit OfflineRenderer (int threads = 0);
    ~OfflineRenderer();

    /** The switches and results of the render (pdcEnabled, lastLatency, ...), as for a
        single-thread render; its strips raise no peak meters. */
    RenderState state;

    /** Pieces of a batch: one group's unit of work on a worker. */
    static constexpr int piecesPerBatch = 4;

    /** Tracks of a group, whose strips run side by side (RenderState::runStrips): the
        session's tracks in order, so many to a group whatever the thread count. */
    static constexpr int tracksPerUnit = RenderState::maxGroup;

    /** Called with each rendered piece in timeline order, on the calling thread: the
        stereo buffer (the piece in its first `count` samples, which the callee may change)
        and the piece's offset from the start of the render. False stops the render. */
    using PieceTaker = std::function<bool (juce::AudioBuffer<float>& piece, int count, juce::int64 offset)>;

    /** Renders `length` samples of the session's timeline from position in pieces of
        RenderState::maxPiece samples and hands them to take in order. The latencies and
        the solo state are worked out once, at the start. False when take stopped it (no
        piece is handed over after that). */
    bool render (const RenderGraph& graph, juce::int64 position, juce::int64 length, const PieceTaker& take);

    /** The threads asked for (resolved: at least 1). */
    int threadCount() const noexcept { return threads; }

    /** Processor cores of this machine (logical ones), at least 1. */
    static int coreCount() noexcept;

private:
    struct TrackLane;

    bool renderSingle (const RenderGraph& graph, juce::int64 position, juce::int64 length,
                       const RenderState::Call& call, const PieceTaker& take);
    bool renderSpread (const RenderGraph& graph, juce::int64 position, juce::int64 length,
                       const RenderState::Call& call, const PieceTaker& take);
    void startBatch (int set);
    void finishBatch();
    bool runOneGroup (unsigned long long batch) noexcept;
    void runGroup (const RenderGraph& graph, size_t first, int count, juce::int64 position, int n,
                   const RenderState::Call& call, TrackLane* const* group) noexcept;
    void workerLoop();

    const int threads;
    juce::AudioBuffer<float> piece;

    // Two sets of lanes, [set][track * piecesPerBatch + piece of the batch]: the workers
    // fill one while the calling thread mixes the other.
    std::vector<std::unique_ptr<TrackLane>> lanes[2];
    std::vector<std::thread> workers;

    // The batch the pool works on. Written before its ticket is published and read only
    // by a thread that has claimed one of its tracks, so never while it changes.
    const RenderGraph* batchGraph = nullptr;
    const RenderState::Call* batchCall = nullptr;
    juce::int64 batchPosition = 0;   // timeline position of the batch's first piece
    juce::int64 batchLength = 0;     // samples of the batch
    int batchSet = 0;
    unsigned int fpMode = 0;

    StripTicket ticket;
    std::atomic<size_t> remaining { 0 };   // groups of the batch not finished

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::atomic<bool> quitting { false };

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};

} // namespace vesk
