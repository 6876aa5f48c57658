#include "engine/OfflineRenderer.h"

#include "engine/RenderGraph.h"

#include <algorithm>
#include <chrono>
#include <optional>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace vesk
{

namespace
{
// The floating-point mode of the calling thread (denormals flushed or not), which every
// thread of a render must share for the samples to be those of one thread.
unsigned int floatMode() noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

void setFloatMode (unsigned int mode) noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr (mode);
#else
    juce::ignoreUnused (mode);
#endif
}

constexpr int pieceSize = RenderState::maxPiece;
constexpr int batchPieces = OfflineRenderer::piecesPerBatch;
constexpr size_t groupSize = (size_t) OfflineRenderer::tracksPerUnit;

// Tracks form groups of tracksPerUnit in session order, whatever the thread count.
size_t groupsOf (size_t numTracks) noexcept
{
    return (numTracks + groupSize - 1) / groupSize;
}
} // namespace

// One track's strip output of one piece, kept until it is mixed in track order.
struct OfflineRenderer::TrackLane
{
    TrackLane() : storage (2, pieceSize)
    {
        storage.clear();
        work.setDataToReferTo (storage.getArrayOfWritePointers(), 2, pieceSize);
    }

    juce::AudioBuffer<float> storage, work;
    juce::MidiBuffer midi;
    bool audible = false;
    int lag = 0;
};

OfflineRenderer::OfflineRenderer (int threadsWanted)
    : threads (threadsWanted > 0 ? threadsWanted : coreCount()), piece (2, pieceSize)
{
    state.peakMeters = false;
    while (lanes[0].size() < groupSize)
        lanes[0].push_back (std::make_unique<TrackLane>());
}

OfflineRenderer::~OfflineRenderer()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quitting = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        worker.join();
}

int OfflineRenderer::coreCount() noexcept
{
    return std::max (1, juce::SystemStats::getNumCpus());
}

bool OfflineRenderer::render (const RenderGraph& graph, juce::int64 position, juce::int64 length,
                              const PieceTaker& take)
{
    const size_t numTracks = graph.trackCount();
    state.prepareTracks (numTracks);
    const auto call = state.beginCall (graph);

    const int useful = (int) std::min<size_t> ((size_t) threads, groupsOf (numTracks));
    if (useful <= 1 || numTracks > StripTicket::maxStrips)
        return renderSingle (graph, position, length, call, take);

    for (auto& set : lanes)
        while (set.size() < numTracks * (size_t) batchPieces)
            set.push_back (std::make_unique<TrackLane>());
    // As many workers as threads: the calling thread's mixing would otherwise hold up the
    // group it takes on top, and each batch would last a mix and a group.
    while ((int) workers.size() < useful)
        workers.emplace_back ([this] { workerLoop(); });

    return renderSpread (graph, position, length, call, take);
}

bool OfflineRenderer::renderSingle (const RenderGraph& graph, juce::int64 position, juce::int64 length,
                                    const RenderState::Call& call, const PieceTaker& take)
{
    const size_t numTracks = graph.trackCount();
    TrackLane* group[groupSize];
    for (size_t k = 0; k < groupSize; ++k)
        group[k] = lanes[0][k].get();

    for (juce::int64 o = 0; o < length; o += pieceSize)
    {
        const int n = (int) std::min<juce::int64> (pieceSize, length - o);
        state.beginPiece (piece, 0, n);
        for (size_t first = 0; first < numTracks; first += groupSize)
        {
            const int count = (int) std::min (groupSize, numTracks - first);
            runGroup (graph, first, count, position + o, n, call, group);
            for (int k = 0; k < count; ++k)
                state.mixTrack (graph, first + (size_t) k, position + o, group[k]->work, group[k]->audible,
                                group[k]->lag, piece, 0, n);
        }
        state.finishPiece (graph, piece, 0, n, call);

        if (! take (piece, n, o))
            return false;
    }
    return true;
}

// Runs the strips of tracks first to first + count - 1 of one piece, track first + k in
// group[k] (see RenderState::runStrips).
void OfflineRenderer::runGroup (const RenderGraph& graph, size_t first, int count, juce::int64 position, int n,
                                const RenderState::Call& call, TrackLane* const* group) noexcept
{
    std::optional<RenderState::Lane> made[groupSize];
    RenderState::Lane* views[groupSize] {};
    bool audible[groupSize];
    for (int k = 0; k < count; ++k)
    {
        auto& lane = *group[k];
        made[k].emplace (RenderState::Lane { lane.work, lane.storage, lane.midi, lane.lag });
        views[k] = &*made[k];
    }

    state.runStrips (graph, first, count, position, 0, n, call, views, audible);
    for (int k = 0; k < count; ++k)
        group[k]->audible = audible[k];
}

bool OfflineRenderer::renderSpread (const RenderGraph& graph, juce::int64 position, juce::int64 length,
                                    const RenderState::Call& call, const PieceTaker& take)
{
    const size_t numTracks = graph.trackCount();
    const juce::int64 batchSamples = (juce::int64) pieceSize * batchPieces;
    const juce::int64 batches = (std::max<juce::int64> (length, 0) + batchSamples - 1) / batchSamples;

    batchGraph = &graph;
    batchCall = &call;
    const auto start = [&] (juce::int64 b)
    {
        batchPosition = position + b * batchSamples;
        batchLength = std::min (batchSamples, length - b * batchSamples);
        startBatch ((int) (b % 2));
    };

    if (batches > 0)
    {
        start (0);
        finishBatch();
    }

    for (juce::int64 b = 0; b < batches; ++b)
    {
        // The next batch's strips run while this thread mixes and hands over this one.
        const bool more = b + 1 < batches;
        if (more)
            start (b + 1);

        const auto& set = lanes[b % 2];
        bool go = true;
        for (int k = 0; k < batchPieces && go; ++k)
        {
            const juce::int64 o = b * batchSamples + (juce::int64) k * pieceSize;
            if (o >= length)
                break;
            const int n = (int) std::min<juce::int64> (pieceSize, length - o);

            state.beginPiece (piece, 0, n);
            for (size_t i = 0; i < numTracks; ++i)
            {
                const auto& lane = *set[i * batchPieces + (size_t) k];
                state.mixTrack (graph, i, position + o, lane.work, lane.audible, lane.lag, piece, 0, n);
            }
            state.finishPiece (graph, piece, 0, n, call);
            go = take (piece, n, o);
        }

        // The workers may still run the next batch's strips: never leave before they end.
        if (more)
            finishBatch();
        if (! go)
            return false;
    }
    return true;
}

void OfflineRenderer::startBatch (int set)
{
    batchSet = set;
    fpMode = floatMode();
    const size_t groups = groupsOf (batchGraph->trackCount());
    remaining.store (groups);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ticket.publish (groups);
    }
    wake.notify_all();
}

void OfflineRenderer::finishBatch()
{
    const auto batch = ticket.piece();
    while (runOneGroup (batch))
    {
    }

    // The groups that workers still run: sleep, as a spin here would take a core from one
    // of them.
    if (remaining.load() > 0)
    {
        std::unique_lock<std::mutex> lock (mutex);
        finished.wait (lock, [this] { return remaining.load() == 0; });
    }
}

void OfflineRenderer::workerLoop()
{
    unsigned long long seen = 0;

    for (;;)
    {
        // A new batch: a spin (batches follow each other within a millisecond or two, and
        // waking from a sleep can take as long), giving way to other threads, then sleep.
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds (2000);
        while (ticket.piece() == seen && ! quitting.load() && std::chrono::steady_clock::now() < spinUntil)
            std::this_thread::yield();

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [&] { return quitting || ticket.piece() != seen; });
            if (quitting)
                return;
        }
        seen = ticket.piece();

        while (runOneGroup (seen))
        {
        }
    }
}

// Claims the next group of tracks of the given batch and runs their strips over the
// batch's pieces; false when the batch has no unclaimed group left (or is over).
bool OfflineRenderer::runOneGroup (unsigned long long batch) noexcept
{
    const long claimed = ticket.claim (batch);
    if (claimed < 0)
        return false;

    // Claimed: the batch cannot end before this group is done, so its fields hold.
    if (floatMode() != fpMode)
        setFloatMode (fpMode);

    const size_t first = (size_t) claimed * groupSize;
    const int count = (int) std::min (groupSize, batchGraph->trackCount() - first);
    const auto& set = lanes[batchSet];
    for (int k = 0; k < batchPieces; ++k)
    {
        const juce::int64 o = (juce::int64) k * pieceSize;
        if (o >= batchLength)
            break;

        TrackLane* group[groupSize];
        for (int t = 0; t < count; ++t)
            group[t] = set[(first + (size_t) t) * batchPieces + (size_t) k].get();
        runGroup (*batchGraph, first, count, batchPosition + o, (int) std::min<juce::int64> (pieceSize, batchLength - o),
                  *batchCall, group);
    }

    if (remaining.fetch_sub (1) == 1)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished.notify_one();
    }
    return true;
}

} // namespace vesk
