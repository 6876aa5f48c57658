#include "engine/OfflineRenderer.h"

#include "engine/RenderGraph.h"

#include <algorithm>
#include <chrono>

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

// A ticket: the piece's number (24 bits), its track count (20 bits) and its next
// unclaimed track (20 bits), changed only as a whole, so that a thread can claim a track
// only of the piece that is running and only while one is left.
constexpr unsigned long long pieceMask = (1ull << 24) - 1, fieldMask = (1ull << 20) - 1;
constexpr size_t ticketTracks = (size_t) fieldMask;   // most tracks a ticket holds

unsigned long long pieceOf (unsigned long long t) noexcept { return t >> 40; }
unsigned long long tracksOf (unsigned long long t) noexcept { return (t >> 20) & fieldMask; }
unsigned long long trackOf (unsigned long long t) noexcept { return t & fieldMask; }
} // namespace

// One track's strip output of the current piece, kept until it is mixed in track order.
struct OfflineRenderer::TrackLane
{
    TrackLane() : storage (2, RenderState::maxPiece)
    {
        storage.clear();
        work.setDataToReferTo (storage.getArrayOfWritePointers(), 2, RenderState::maxPiece);
    }

    juce::AudioBuffer<float> storage, work;
    juce::MidiBuffer midi;
    bool audible = false;
};

OfflineRenderer::OfflineRenderer (int threadsWanted)
    : threads (threadsWanted > 0 ? threadsWanted : coreCount())
{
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

void OfflineRenderer::render (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out,
                              int startSample, int numSamples)
{
    const size_t numTracks = graph.trackCount();
    state.prepareTracks (numTracks);
    const int useful = (int) std::min<size_t> ((size_t) threads, numTracks);
    if (useful <= 1 || numTracks > ticketTracks || out.getNumChannels() < 2 || startSample < 0)
    {
        state.render (graph, position, out, startSample, numSamples);
        return;
    }
    numSamples = std::min (numSamples, out.getNumSamples() - startSample);

    while (lanes.size() < numTracks)
        lanes.push_back (std::make_unique<TrackLane>());
    while ((int) workers.size() < useful - 1)
        workers.emplace_back ([this] { workerLoop(); });

    const auto call = state.beginCall (graph);

    for (int p = 0; p < numSamples; p += RenderState::maxPiece)
        renderPiece (graph, position + p, out, startSample + p, std::min (RenderState::maxPiece, numSamples - p),
                     call);
}

void OfflineRenderer::renderPiece (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out,
                                   int outStart, int n, const RenderState::Call& call)
{
    state.beginPiece (out, outStart, n);

    const size_t numTracks = graph.trackCount();
    const unsigned long long piece = (pieceOf (ticket.load()) + 1) & pieceMask;
    pieceGraph = &graph;
    pieceCall = &call;
    piecePosition = position;
    pieceStart = outStart;
    pieceLength = n;
    fpMode = floatMode();
    remaining.store (numTracks);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ticket.store ((piece << 40) | ((unsigned long long) numTracks << 20));
    }
    wake.notify_all();

    while (runOneTrack (piece))
    {
    }

    // The tracks that workers still run: a short spin, then sleep.
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds (200);
    while (remaining.load() > 0 && std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();
    if (remaining.load() > 0)
    {
        std::unique_lock<std::mutex> lock (mutex);
        finished.wait (lock, [this] { return remaining.load() == 0; });
    }

    for (size_t i = 0; i < numTracks; ++i)
        state.mixTrack (graph, i, position, lanes[i]->work, lanes[i]->audible, out, outStart, n);

    state.finishPiece (graph, out, outStart, n, call);
}

void OfflineRenderer::workerLoop()
{
    unsigned long long seen = 0;

    for (;;)
    {
        // A new piece: a short spin (pieces follow each other closely), then sleep.
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds (100);
        while (pieceOf (ticket.load()) == seen && ! quitting.load() && std::chrono::steady_clock::now() < spinUntil)
            std::this_thread::yield();

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [&] { return quitting || pieceOf (ticket.load()) != seen; });
            if (quitting)
                return;
        }
        seen = pieceOf (ticket.load());

        while (runOneTrack (seen))
        {
        }
    }
}

// Claims the next track of the given piece and runs it; false when the piece has no
// unclaimed track left (or is over).
bool OfflineRenderer::runOneTrack (unsigned long long piece) noexcept
{
    auto current = ticket.load();
    for (;;)
    {
        if (pieceOf (current) != piece || trackOf (current) >= tracksOf (current))
            return false;
        if (ticket.compare_exchange_weak (current, current + 1))
            break;
    }

    // Claimed: the piece cannot end before this track is done, so its fields hold.
    if (floatMode() != fpMode)
        setFloatMode (fpMode);

    runTrack ((size_t) trackOf (current));

    if (remaining.fetch_sub (1) == 1)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished.notify_one();
    }
    return true;
}

void OfflineRenderer::runTrack (size_t index) noexcept
{
    auto& lane = *lanes[index];
    lane.audible = state.runStrip (*pieceGraph, index, piecePosition, pieceStart, pieceLength, *pieceCall,
                                   { lane.work, lane.storage, lane.midi });
}

} // namespace vesk
