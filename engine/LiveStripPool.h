#pragma once

#include "engine/RenderState.h"
#include "engine/StripTicket.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace vesk
{

class RenderGraph;

/** The live engine's track strips spread over worker threads once one thread's share of
    the block passes a threshold: RenderState::render with the strips of each piece claimed
    track by track by the audio thread and the workers, then mixed on the audio thread in
    track order, so that the samples are those of the single-thread render.

    The audio thread never waits for a lock, allocates or frees here: it hands a piece over
    by storing one atomic ticket and posting the semaphores of sleeping workers, runs
    strips itself while any is unclaimed, and spins only on a strip that another thread is
    already running. Workers spin briefly for the next piece, then sleep on their own
    semaphore. A strip's processor runs on one thread at a time (the one that claimed it).

    The lanes a piece's strips are written into (Lanes) are made on the message thread
    with the snapshot they serve and handed to render(); without lanes large enough, or
    below the threshold, render() is RenderState::render. */
class LiveStripPool
{
public:
    /** threads: the threads that run strips, the audio thread included; 0 or less means
        the default for this machine (half its cores, at most 8); 1 never spreads. Starts
        the workers, which sleep until the first piece. Message thread. */
    explicit LiveStripPool (int threads = 0);
    ~LiveStripPool();

    /** One track's strip output of a piece, kept until it is mixed in track order. */
    struct Lane
    {
        Lane();

        juce::AudioBuffer<float> storage, work;
        juce::MidiBuffer midi;
        bool audible = false;
        std::atomic<bool> done { false };
    };

    using Lanes = std::vector<std::unique_ptr<Lane>>;

    /** Lanes for numTracks tracks. Not the audio thread. */
    static std::shared_ptr<Lanes> makeLanes (size_t numTracks);

    /** The threads asked for (at least 1). */
    int threadCount() const noexcept { return threads; }

    /** Whether the strips are being spread now. Any thread. */
    bool isSpreading() const noexcept { return spreading.load (std::memory_order_relaxed); }

    /** The share of a block's duration above which the strips are spread (0.25); 0
        spreads every piece. Set before the audio thread runs. */
    void setThreshold (double share) noexcept { threshold = share; }

    /** As state.render (graph, position, out, startSample, numSamples), the strips spread
        while spreading and lanes holds every track. Audio thread. */
    void render (RenderState& state, const RenderGraph& graph, Lanes* lanes, juce::int64 position,
                 juce::AudioBuffer<float>& out, int startSample, int numSamples) noexcept;

    /** Ends a device block: callbackTicks is the time the audio thread spent on it
        (juce::Time high-resolution ticks), blockSamples its length at rate. Works out the
        time one thread would have taken and decides whether the next blocks spread.
        Audio thread. */
    void endBlock (juce::int64 callbackTicks, int blockSamples, double rate) noexcept;

private:
    struct Worker
    {
        sem_t wake;
        std::atomic<bool> sleeping { false };
        std::thread thread;
    };

    void renderPiece (RenderState& state, const RenderGraph& graph, Lanes& lanes, juce::int64 position,
                      juce::AudioBuffer<float>& out, int outStart, int n, const RenderState::Call& call) noexcept;
    bool runOneStrip (unsigned long long piece) noexcept;
    void workerLoop (Worker& worker);

    const int threads;
    std::vector<std::unique_ptr<Worker>> workers;
    double threshold = 0.25;

    // The piece being spread. Written before its ticket is stored and read only by a
    // thread that has claimed one of its strips, so never while it changes.
    RenderState* pieceState = nullptr;
    const RenderGraph* pieceGraph = nullptr;
    const RenderState::Call* pieceCall = nullptr;
    Lanes* pieceLanes = nullptr;
    juce::int64 piecePosition = 0;
    int pieceStart = 0, pieceLength = 0;

    // The running piece's number, strip count and next unclaimed strip.
    StripTicket ticket;
    std::atomic<bool> quitting { false };

    // Ticks spent running strips: the workers' (added once a piece) and the audio
    // thread's; and the audio thread's whole time in spread pieces, over the block.
    std::atomic<juce::int64> workerTicks { 0 };
    juce::int64 ownStripTicks = 0, spreadTicks = 0;

    std::atomic<bool> spreading { false };
    juce::int64 calmSamples = 0;

    JUCE_DECLARE_NON_COPYABLE (LiveStripPool)
};

} // namespace vesk
