#pragma once

#include "engine/RenderState.h"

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

    The tracks form groups (tracksPerUnit in session order) and the timeline batches of
    piecesPerBatch pieces; a unit of work is one group's strips over one batch. A group's
    batches run one after the other, on whichever worker is free, and each group goes at
    its own pace up to laneSets batches ahead of the mixing: no batch waits for the slowest
    group of the one before. The calling thread mixes each batch once all its groups are
    done (the sends, the buses and the bus stage) and hands each of its pieces to the
    caller (the master strip, the file), beside the strips of the batches after it.

    The graph is the render's own (RenderGraph::offline): a track's processor and its
    inserts run on one thread at a time, a group's units in timeline order. The workers
    take the caller's floating-point mode (denormals).

    One per offline render, used from one job thread; never the audio thread. */
class OfflineRenderer
{
public:
    /** threads: the threads that run strips; 0 or less means one per core. A render uses
        at most one per group of tracks; with one it is the plain single-thread render.
        With more, that many workers run the strips while the calling thread mixes; the
        calling thread runs a unit itself only while it waits for one nobody has taken. */
    explicit OfflineRenderer (int threads = 0);
    ~OfflineRenderer();

    /** The switches and results of the render (pdcEnabled, lastLatency, ...), as for a
        single-thread render; its strips raise no peak meters. */
    RenderState state;

    /** Pieces of a batch: one group's unit of work on a worker. */
    static constexpr int piecesPerBatch = 4;

    /** Batches whose strip outputs are kept at once: how far the fastest group may run
        ahead of the mixing. */
    static constexpr int laneSets = 4;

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
    int nextUnit (juce::int64 upTo) const noexcept;
    bool batchDone (juce::int64 batch) const noexcept;
    void runNextOf (size_t group, std::unique_lock<std::mutex>& lock);
    void runUnit (size_t group, juce::int64 batch) noexcept;
    void finishUnit (size_t group, juce::int64 batch);
    void runGroup (const RenderGraph& graph, size_t first, int count, juce::int64 position, int n,
                   const RenderState::Call& call, TrackLane* const* group) noexcept;
    void workerLoop();

    const int threads;
    juce::AudioBuffer<float> piece;

    // The strip outputs of laneSets batches, [batch % laneSets][track * piecesPerBatch +
    // piece of the batch]: the workers fill the sets ahead while the calling thread mixes.
    std::vector<std::unique_ptr<TrackLane>> lanes[laneSets];
    std::vector<std::thread> workers;

    // The render under way: written by the calling thread under the mutex before it is
    // marked active, and constant until it ends.
    const RenderGraph* spreadGraph = nullptr;
    const RenderState::Call* spreadCall = nullptr;
    juce::int64 spreadPosition = 0, spreadLength = 0, batches = 0;
    unsigned int fpMode = 0;

    // The schedule, under the mutex: per group the next batch to run and the batches
    // done, whether a thread runs it; the batches mixed.
    std::vector<juce::int64> groupNext, groupDone;
    std::vector<char> groupBusy;
    juce::int64 mixed = 0;
    int running = 0;          // units under way
    int sleepers = 0;         // workers waiting for a unit
    bool active = false, stopping = false, mixerWaiting = false;

    std::mutex mutex;
    std::condition_variable wake, finished;
    bool quitting = false;

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};

} // namespace vesk
