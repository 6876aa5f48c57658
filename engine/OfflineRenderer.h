#pragma once

#include "engine/RenderState.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk
{

class RenderGraph;

/** The renderer of offline jobs (mix-down, exports, freeze): RenderState::render with the
    track strips of each piece run on a pool of worker threads, then mixed on the calling
    thread in track order, so that its samples are those of the single-thread render
    whatever the thread count. The sends, the buses and the bus stage run on the calling
    thread after the tracks they depend on; the caller runs the master strip as before.

    The graph is the render's own (RenderGraph::offline): a track's processor and its
    inserts run on the one thread that claimed the track for a piece, so no instance ever
    runs on two threads at once. The workers take the caller's floating-point mode
    (denormals) at every call.

    One per offline render, used from one job thread; never the audio thread. */
class OfflineRenderer
{
public:
    /** threads: the threads that run strips, the calling one included; 0 or less means
        one per core. A call uses at most one per track; with one it is the plain
        single-thread render. */
    explicit OfflineRenderer (int threads = 0);
    ~OfflineRenderer();

    /** The switches and results of the render (pdcEnabled, lastLatency, ...), as for a
        single-thread render. */
    RenderState state;

    /** As RenderState::render. */
    void render (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out, int startSample,
                 int numSamples);

    /** The threads asked for (resolved: at least 1). */
    int threadCount() const noexcept { return threads; }

    /** Processor cores of this machine (logical ones), at least 1. */
    static int coreCount() noexcept;

private:
    struct TrackLane;

    void renderPiece (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out, int outStart,
                      int n, const RenderState::Call& call);
    bool runOneTrack (unsigned long long piece) noexcept;
    void runTrack (size_t index) noexcept;
    void workerLoop();

    const int threads;
    std::vector<std::unique_ptr<TrackLane>> lanes;
    std::vector<std::thread> workers;

    // The piece the pool works on. Written before its ticket is published and read only
    // by a thread that has claimed one of its tracks, so never while it changes.
    const RenderGraph* pieceGraph = nullptr;
    const RenderState::Call* pieceCall = nullptr;
    juce::int64 piecePosition = 0;
    int pieceStart = 0, pieceLength = 0;
    unsigned int fpMode = 0;

    // The running piece and its next unclaimed track (see the .cpp).
    std::atomic<unsigned long long> ticket { 0 };
    std::atomic<size_t> remaining { 0 };   // tracks of the piece not finished

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::atomic<bool> quitting { false };

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};

} // namespace vesk
