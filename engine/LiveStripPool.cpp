#include "engine/LiveStripPool.h"

#include "engine/RenderGraph.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sched.h>

#if defined(__SSE2__) || defined(__x86_64__)
 #include <emmintrin.h>
#endif

namespace vesk
{

namespace
{
// How long a worker looks for the next piece before it sleeps.
constexpr double spinSeconds = 50.0e-6;

void pause() noexcept
{
#if defined(__SSE2__) || defined(__x86_64__)
    _mm_pause();
#endif
}

juce::int64 now() noexcept { return juce::Time::getHighResolutionTicks(); }

// Workers take the lowest real-time priority where the system allows it, so that ordinary
// threads do not hold up a strip the audio thread needs; elsewhere they stay as they are.
void preferRealtime() noexcept
{
    sched_param param {};
    param.sched_priority = sched_get_priority_min (SCHED_FIFO);
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
}
} // namespace

LiveStripPool::Lane::Lane()
    : storage (2, RenderState::maxPiece)
{
    storage.clear();
    work.setDataToReferTo (storage.getArrayOfWritePointers(), 2, RenderState::maxPiece);
    midi.ensureSize (2048);
}

std::shared_ptr<LiveStripPool::Lanes> LiveStripPool::makeLanes (size_t numTracks)
{
    auto lanes = std::make_shared<Lanes>();
    lanes->reserve (numTracks);
    for (size_t i = 0; i < numTracks; ++i)
        lanes->push_back (std::make_unique<Lane>());
    return lanes;
}

LiveStripPool::LiveStripPool (int threadsWanted)
    : threads (threadsWanted > 0 ? threadsWanted : juce::jlimit (1, 8, juce::SystemStats::getNumCpus() / 2))
{
    for (int i = 1; i < threads; ++i)
    {
        auto worker = std::make_unique<Worker>();
        sem_init (&worker->wake, 0, 0);
        workers.push_back (std::move (worker));
    }
    for (auto& worker : workers)
    {
        auto* w = worker.get();
        w->thread = std::thread ([this, w] { workerLoop (*w); });
    }
}

LiveStripPool::~LiveStripPool()
{
    quitting = true;
    for (auto& worker : workers)
        sem_post (&worker->wake);
    for (auto& worker : workers)
    {
        worker->thread.join();
        sem_destroy (&worker->wake);
    }
}

//==============================================================================
void LiveStripPool::render (RenderState& state, const RenderGraph& graph, Lanes* lanes, juce::int64 position,
                            juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept
{
    const size_t numTracks = graph.trackCount();
    if (! spreading.load (std::memory_order_relaxed) || lanes == nullptr || lanes->size() < numTracks
        || numTracks < 2 || numTracks > StripTicket::maxStrips || out.getNumChannels() < 2 || startSample < 0)
    {
        state.render (graph, position, out, startSample, numSamples);
        return;
    }
    numSamples = std::min (numSamples, out.getNumSamples() - startSample);

    const auto call = state.beginCall (graph);
    if (! call.fits)
    {
        out.clear (startSample, numSamples);
        return;
    }

    for (int p = 0; p < numSamples; p += RenderState::maxPiece)
        renderPiece (state, graph, *lanes, position + p, out, startSample + p,
                     std::min (RenderState::maxPiece, numSamples - p), call);
}

void LiveStripPool::renderPiece (RenderState& state, const RenderGraph& graph, Lanes& lanes, juce::int64 position,
                                 juce::AudioBuffer<float>& out, int outStart, int n,
                                 const RenderState::Call& call) noexcept
{
    state.beginPiece (out, outStart, n);

    const size_t numTracks = graph.trackCount();
    for (size_t i = 0; i < numTracks; ++i)
        lanes[i]->done.store (false, std::memory_order_relaxed);
    pieceState = &state;
    pieceGraph = &graph;
    pieceCall = &call;
    pieceLanes = &lanes;
    piecePosition = position;
    pieceStart = outStart;
    pieceLength = n;

    // The hand-over: one store, and a post to each worker that went to sleep.
    const auto piece = ticket.publish (numTracks);
    for (auto& worker : workers)
        if (worker->sleeping.exchange (false))
            sem_post (&worker->wake);

    // Mixed in track order: while a strip is not done this thread runs unclaimed ones, and
    // spins only once every strip is claimed.
    const auto start = now();
    for (size_t i = 0; i < numTracks; ++i)
    {
        auto& lane = *lanes[i];
        while (! lane.done.load (std::memory_order_acquire))
        {
            const auto before = now();
            if (runOneStrip (piece))
                ownStripTicks += now() - before;
            else
                pause();
        }
        state.mixTrack (graph, i, position, lane.work, lane.audible, state.tracks.lag[i], out, outStart, n);
    }
    spreadTicks += now() - start;

    state.finishPiece (graph, out, outStart, n, call);
}

// Claims the next strip of the given piece and runs it into its lane; false when the
// piece has none unclaimed (or is over).
bool LiveStripPool::runOneStrip (unsigned long long piece) noexcept
{
    const long claimed = ticket.claim (piece);
    if (claimed < 0)
        return false;

    // Claimed: the piece cannot end before this strip is done, so its fields hold.
    const auto index = (size_t) claimed;
    auto& lane = *(*pieceLanes)[index];
    lane.audible = pieceState->runStrip (*pieceGraph, index, piecePosition, pieceStart, pieceLength, *pieceCall,
                                         { lane.work, lane.storage, lane.midi, pieceState->tracks.lag[index] });
    lane.done.store (true, std::memory_order_release);
    return true;
}

void LiveStripPool::workerLoop (Worker& worker)
{
    preferRealtime();
    // The audio callback runs with denormals flushed (juce::ScopedNoDenormals): so do the
    // strips here, for the samples to be those of one thread.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);
    const auto spinTicks = juce::Time::secondsToHighResolutionTicks (spinSeconds);
    auto seen = ticket.piece();

    while (! quitting.load())
    {
        // The next piece: a short spin, then sleep until the audio thread posts.
        const auto spinStart = now();
        while (ticket.piece() == seen && ! quitting.load())
        {
            if (now() - spinStart < spinTicks)
            {
                pause();
                continue;
            }
            worker.sleeping.store (true);
            if (ticket.piece() == seen && ! quitting.load())
                while (sem_wait (&worker.wake) != 0 && errno == EINTR)
                {
                }
            worker.sleeping.store (false);
            break;
        }

        const auto piece = ticket.piece();
        if (piece == seen)
            continue;
        seen = piece;

        const auto start = now();
        bool ran = false;
        while (runOneStrip (seen))
            ran = true;
        if (ran)
            workerTicks.fetch_add (now() - start);
    }
}

//==============================================================================
void LiveStripPool::endBlock (juce::int64 callbackTicks, int blockSamples, double rate) noexcept
{
    // One thread would have spent the block outside the spread pieces, plus every strip.
    const auto oneThread = callbackTicks - spreadTicks + ownStripTicks + workerTicks.exchange (0);
    spreadTicks = 0;
    ownStripTicks = 0;
    if (threads <= 1 || blockSamples <= 0 || rate <= 0.0)
        return;

    const double blockTicks = (double) blockSamples / rate * (double) juce::Time::getHighResolutionTicksPerSecond();
    const double share = (double) oneThread / blockTicks;

    // Back to one thread only after a second well below the threshold.
    if (share > threshold)
    {
        spreading.store (true, std::memory_order_relaxed);
        calmSamples = 0;
    }
    else if (share < threshold * 0.5)
    {
        calmSamples += blockSamples;
        if (calmSamples >= (juce::int64) rate)
            spreading.store (false, std::memory_order_relaxed);
    }
    else
    {
        calmSamples = 0;
    }
}

} // namespace vesk
