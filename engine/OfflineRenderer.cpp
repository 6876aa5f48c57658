#include "engine/OfflineRenderer.h"

#include "engine/RenderGraph.h"

#include <algorithm>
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
    if (useful <= 1)
        return renderSingle (graph, position, length, call, take);

    for (auto& set : lanes)
        while (set.size() < numTracks * (size_t) batchPieces)
            set.push_back (std::make_unique<TrackLane>());
    // As many workers as threads: the calling thread mixes, and runs a unit only while it
    // would otherwise wait.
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
    const size_t groups = groupsOf (numTracks);
    const juce::int64 batchSamples = (juce::int64) pieceSize * batchPieces;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        spreadGraph = &graph;
        spreadCall = &call;
        spreadPosition = position;
        spreadLength = std::max<juce::int64> (length, 0);
        batches = (spreadLength + batchSamples - 1) / batchSamples;
        fpMode = floatMode();
        groupNext.assign (groups, 0);
        groupDone.assign (groups, 0);
        groupBusy.assign (groups, 0);
        mixed = 0;
        running = 0;
        stopping = false;
        active = true;
    }
    wake.notify_all();

    bool go = true;
    for (juce::int64 b = 0; b < batches && go; ++b)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            while (! batchDone (b))
            {
                // A unit of this batch (or one before it) nobody has taken: run it here
                // rather than wait for a worker.
                const int g = nextUnit (b);
                if (g < 0)
                {
                    mixerWaiting = true;
                    finished.wait (lock);
                    mixerWaiting = false;
                    continue;
                }
                runNextOf ((size_t) g, lock);
            }
        }

        // The workers run the strips of the batches after this one meanwhile.
        const auto& set = lanes[b % laneSets];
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

        // Batch b's lanes are free for batch b + laneSets.
        const std::lock_guard<std::mutex> lock (mutex);
        mixed = b + 1;
        if (sleepers > 0)
            wake.notify_all();
    }

    // No unit starts after this; never leave before those under way have ended.
    std::unique_lock<std::mutex> lock (mutex);
    stopping = true;
    mixerWaiting = true;
    finished.wait (lock, [this] { return running == 0; });
    mixerWaiting = false;
    active = false;
    return go;
}

// The group whose next batch is the earliest one that may run now (its lanes free, no
// thread on the group) and is at most upTo; -1 when there is none. Under the mutex.
int OfflineRenderer::nextUnit (juce::int64 upTo) const noexcept
{
    if (! active || stopping)
        return -1;
    const auto limit = std::min ({ upTo + 1, batches, mixed + laneSets });
    int best = -1;
    for (size_t g = 0; g < groupNext.size(); ++g)
        if (groupBusy[g] == 0 && groupNext[g] < limit && (best < 0 || groupNext[g] < groupNext[(size_t) best]))
            best = (int) g;
    return best;
}

// Whether every group has run the batch. Under the mutex.
bool OfflineRenderer::batchDone (juce::int64 batch) const noexcept
{
    for (auto done : groupDone)
        if (done <= batch)
            return false;
    return true;
}

// Runs the group's next batch, the mutex released meanwhile: the group is marked busy
// first, so no other thread takes it, and free again after.
void OfflineRenderer::runNextOf (size_t group, std::unique_lock<std::mutex>& lock)
{
    const auto batch = groupNext[group]++;
    groupBusy[group] = 1;
    ++running;
    lock.unlock();
    runUnit (group, batch);
    lock.lock();
    finishUnit (group, batch);
}

// Runs the strips of a group of tracks over the pieces of a batch, into the batch's lanes.
void OfflineRenderer::runUnit (size_t group, juce::int64 batch) noexcept
{
    if (floatMode() != fpMode)
        setFloatMode (fpMode);

    const size_t first = group * groupSize;
    const int count = (int) std::min (groupSize, spreadGraph->trackCount() - first);
    const auto& set = lanes[batch % laneSets];
    const juce::int64 batchStart = batch * (juce::int64) pieceSize * batchPieces;
    for (int k = 0; k < batchPieces; ++k)
    {
        const juce::int64 o = batchStart + (juce::int64) k * pieceSize;
        if (o >= spreadLength)
            break;

        TrackLane* lanesOfPiece[groupSize];
        for (int t = 0; t < count; ++t)
            lanesOfPiece[t] = set[(first + (size_t) t) * batchPieces + (size_t) k].get();
        runGroup (*spreadGraph, first, count, spreadPosition + o, (int) std::min<juce::int64> (pieceSize, spreadLength - o),
                  *spreadCall, lanesOfPiece);
    }
}

// A unit has ended: its group is free for its next batch. Under the mutex.
void OfflineRenderer::finishUnit (size_t group, juce::int64 batch)
{
    groupBusy[group] = 0;
    groupDone[group] = batch + 1;
    --running;
    if (mixerWaiting && (stopping ? running == 0 : batchDone (mixed)))
        finished.notify_one();
}

void OfflineRenderer::workerLoop()
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        int g = -1;
        while (! quitting && (g = nextUnit (batches)) < 0)
        {
            ++sleepers;
            wake.wait (lock);
            --sleepers;
        }
        if (quitting)
            return;

        runNextOf ((size_t) g, lock);
    }
}

} // namespace vesk
