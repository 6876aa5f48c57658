#include "engine/OfflineRenderer.h"

#include "model/Session.h"

#include <algorithm>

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
} // namespace

// One track's strip output of the current piece, kept until it is mixed in track order.
struct OfflineRenderer::TrackLane
{
    TrackLane() : storage (2, RenderState::maxPiece)
    {
        storage.clear();
        work.setDataToReferTo (storage.getArrayOfWritePointers(), 2, RenderState::maxPiece);
        handed.reserve (16);
    }

    juce::AudioBuffer<float> storage, work;
    juce::MidiBuffer midi;
    bool audible = false;
    std::vector<InsertSlot*> handed;   // leased inserts this piece's worker took over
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

void OfflineRenderer::render (const Session& session, juce::int64 position, juce::AudioBuffer<float>& out,
                              int startSample, int numSamples)
{
    const size_t numTracks = session.tracks.size();
    const int useful = (int) std::min<size_t> ((size_t) threads, numTracks);
    if (useful <= 1 || out.getNumChannels() < 2 || startSample < 0)
    {
        state.render (session, position, out, startSample, numSamples);
        return;
    }
    numSamples = std::min (numSamples, out.getNumSamples() - startSample);

    while (lanes.size() < numTracks)
        lanes.push_back (std::make_unique<TrackLane>());
    while ((int) workers.size() < useful - 1)
        workers.emplace_back ([this] { workerLoop(); });

    const auto call = state.beginCall (session);

    for (int p = 0; p < numSamples; p += RenderState::maxPiece)
        renderPiece (session, position + p, out, startSample + p, std::min (RenderState::maxPiece, numSamples - p),
                     call);
}

void OfflineRenderer::renderPiece (const Session& session, juce::int64 position, juce::AudioBuffer<float>& out,
                                   int outStart, int n, const RenderState::Call& call)
{
    state.beginPiece (out, outStart, n);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        pieceSession = &session;
        pieceCall = &call;
        piecePosition = position;
        pieceStart = outStart;
        pieceLength = n;
        pieceTracks = session.tracks.size();
        owner = std::this_thread::get_id();
        fpMode = floatMode();
        nextTrack.store (0);
        busyWorkers = (int) workers.size();
        ++generation;
    }
    wake.notify_all();

    runTracks();

    // Every worker has finished the piece (not only every track): none still reads it.
    {
        std::unique_lock<std::mutex> lock (mutex);
        idle.wait (lock, [this] { return busyWorkers == 0; });
    }

    for (size_t i = 0; i < pieceTracks; ++i)
        state.mixTrack (session, i, position, lanes[i]->work, lanes[i]->audible, out, outStart, n);

    state.finishPiece (session, out, outStart, n, call);
}

void OfflineRenderer::workerLoop()
{
    unsigned long long seen = 0;
    unsigned int mode = floatMode();

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [&] { return quitting || generation != seen; });
            if (quitting)
                return;
            seen = generation;
        }

        if (mode != fpMode)
        {
            setFloatMode (fpMode);
            mode = fpMode;
        }

        runTracks();

        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (--busyWorkers == 0)
                idle.notify_one();
        }
    }
}

void OfflineRenderer::runTracks() noexcept
{
    for (;;)
    {
        const size_t i = nextTrack.fetch_add (1);
        if (i >= pieceTracks)
            return;
        runTrack (i);
    }
}

void OfflineRenderer::runTrack (size_t index) noexcept
{
    auto& lane = *lanes[index];
    auto& strip = *pieceSession->tracks[index].live;
    const auto me = std::this_thread::get_id();

    // Inserts the render's thread keeps are lent to this worker for the strip.
    lane.handed.clear();
    if (me != owner)
    {
        std::shared_ptr<InsertChain> chain;
        {
            const juce::SpinLock::ScopedLockType lock (strip.chainLock);
            chain = strip.chain;
        }

        if (chain != nullptr)
            for (auto& slot : chain->slots)
            {
                auto expected = owner;
                if (slot != nullptr && slot->held.load() && slot->user.compare_exchange_strong (expected, me))
                    lane.handed.push_back (slot.get());
            }
    }

    lane.audible = state.runStrip (*pieceSession, index, piecePosition, pieceStart, pieceLength, *pieceCall,
                                   { lane.work, lane.storage, lane.midi });

    for (auto* slot : lane.handed)
        slot->user.store (owner);
}

} // namespace vesk
