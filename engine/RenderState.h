#pragma once

#include "engine/RenderPiece.h"
#include "engine/StripProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vesk
{

class RenderGraph;
struct Track;

/** Working memory of one renderer of the session, created once per engine or offline
    render and reused for every block. It holds no reference to a session: the graph of
    the session (what plays, and the strip processors) is an argument of every call.

    render() turns an immutable session into a stereo block: the sounding clips (or live
    input) of every track through its strip (trim, EQ, compressor, inserts, delay
    compensation, fader and pan with automation, limiter), the sends to the two aux
    buses, the four group buses, and the sum with plug-in delay compensation. The master
    strip is the caller's (renderMasterStrip). Automation gains each sample by the lane's
    value where that sample came from on the timeline, behind the latency of the inserts
    and the delays it went through.

    Live calls run on the audio thread with the engine's graph, offline calls on a job
    thread with their own state and a graph of their own over a render copy of the session
    (RenderGraph::offline). A call allocates nothing, takes no lock but the live strips'
    chain try-locks and does no I/O: the per-track memory is sized beforehand, off the
    audio thread (prepareTracks, or adoptTracks with memory made by makeTrackMemory). */
struct RenderState
{
    /** Largest piece rendered at once, in samples. */
    static constexpr int maxPiece = maxRenderPiece;

    /** Length of every delay ring (a power of two); delays are at most one less. */
    static constexpr int delayRingSize = StripProcessor::delayRingSize;

    /** Track count for which the per-track memory is made at construction. */
    static constexpr int reservedTracks = 512;

    /** Allocates every buffer, the master delay lines and the per-track memory. */
    RenderState();

    /** What is carried from call to call for each track, indexed by track position: its
        latency in the last call, how far behind the timeline its output samples were in
        the last piece (the lag its sends' automation follows) and its last gains (-1 = no
        previous piece, start at the target). */
    struct TrackMemory
    {
        std::vector<int> latency;
        std::vector<int> lag;
        std::vector<float> cueGains;
        std::vector<std::array<float, 2>> sendGains;
        std::vector<std::array<float, 2>> panGains;

        size_t size() const noexcept { return panGains.size(); }
    };

    /** Fresh memory for numTracks tracks. Any thread but the audio thread. */
    static TrackMemory makeTrackMemory (size_t numTracks);

    /** Grows the per-track memory to numTracks tracks, keeping what it holds. Not the
        audio thread: a renderer of its own (offline) calls it before rendering. */
    void prepareTracks (size_t numTracks);

    /** Takes `larger` (from makeTrackMemory) as the per-track memory when it has room
        for more tracks, with the carried values copied over; `larger` is left holding the
        old memory, to be freed by its owner. Audio thread: copies, never allocates. */
    void adoptTracks (TrackMemory& larger) noexcept;

    //==============================================================================
    // Switches, set by the caller before each call

    /** 0 = normal playback; a clip id above 0 = only that clip sounds (muted or not);
        below 0 = clips carrying a ZEV cue are silent. */
    juce::int64 auditionClipId = 0;

    /** The separate actor-headphone mix: when set, every track adds its post-fader
        signal at its cueDb level here (at the same positions as in `out`). */
    juce::AudioBuffer<float>* cueTarget = nullptr;

    /** A/B comparison: only tracks flagged `reference` sound. */
    bool abReference = false;

    /** Clips that carry a ZEV cue id are silent (while a cue is recorded). */
    bool takesMuted = false;

    /** Device input channels of this call (indexed at the call's start sample), for armed
        and monitored tracks; null when there are none. */
    const float* const* inputs = nullptr;
    int numInputs = 0;

    /** The engine's input choice for tracks whose inputMode is negative. */
    int defaultInput = 0;

    /** No clips are read: only live input passes the strips (stopped transport). */
    bool monitorOnly = false;

    /** Plug-in delay compensation on. */
    bool pdcEnabled = true;

    /** The strips' peak meters are raised; an offline render, whose own processors no
        one watches, leaves them. */
    bool peakMeters = true;

    //==============================================================================
    // Results and state carried from call to call

    /** Compensation latency of the last call: largest track + largest bus latency. */
    int lastLatency = 0;

    /** The track being rendered (a view of the current piece's length). */
    juce::AudioBuffer<float> work;

    /** Always empty; handed to plug-ins. */
    juce::MidiBuffer midi;

    /** Inputs of aux bus 1 and 2 (sends A and B) and of group bus 1 to 4. */
    std::array<juce::AudioBuffer<float>, 2> auxBuffers;
    std::array<juce::AudioBuffer<float>, 4> groupBuffers;

    /** The per-track memory; a call renders silence for a session with more tracks. */
    TrackMemory tracks;

    /** Last bus gains carried between pieces; -1 = no previous piece (start at the target). */
    std::array<float, 2> auxGains { { -1.0f, -1.0f } };
    std::array<float, 4> groupGains { { -1.0f, -1.0f, -1.0f, -1.0f } };

    /** Delay lines that align the direct track sum with the slowest bus. */
    std::array<std::vector<float>, 2> masterDelay;
    int masterDelayPos = 0;

    //==============================================================================
    /** Renders numSamples samples of the session's timeline from position into out
        (stereo) from startSample on, overwriting what was there, in pieces of at most
        maxPiece samples. Audio thread or an offline render's thread. */
    void render (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out, int startSample,
                 int numSamples) noexcept;

    /** Runs one aux or group bus over the first pieceLength samples of busBuffer (inserts,
        fader ramp from lastGain, meters, delay up to the slowest bus) and adds it to out
        at outStart. */
    void renderBusStrip (StripProcessor& bus, juce::AudioBuffer<float>& busBuffer, float& lastGain, int busLatency,
                         int pieceLength, int largestBusLatency, juce::AudioBuffer<float>& out, int outStart) noexcept;

    //==============================================================================
    // The steps of render(), for a renderer that runs the tracks' strips of a piece on
    // several threads (OfflineRenderer) and mixes them in track order, which gives the
    // samples of the single-thread render.

    /** What a call works out before any audio: the latencies and whether any track is
        soloed. */
    struct Call
    {
        int trackLatency = 0;            // D: largest track latency
        int busLatency = 0;              // W: largest bus latency
        std::array<int, 6> bus {};       // aux 1, 2, then group 1 to 4
        bool anySolo = false;
        bool fits = true;                // the per-track memory holds every track
    };

    /** Where a track's strip runs: its work buffer (a view of storage), the MIDI buffer
        handed to its inserts, and where it notes how far behind the timeline its output
        is (the lag mixTrack's send automation follows). */
    struct Lane
    {
        juce::AudioBuffer<float>& work;
        juce::AudioBuffer<float>& storage;
        juce::MidiBuffer& midi;
        int& lag;
    };

    /** Finds the solo state and the latencies and stores lastLatency. Once per call; a
        call that does not fit the per-track memory (see Call::fits) renders nothing. */
    Call beginCall (const RenderGraph& graph) noexcept;

    /** Clears out over [outStart, +n) and the aux and group buffers over n samples. */
    void beginPiece (juce::AudioBuffer<float>& out, int outStart, int n) noexcept;

    /** Runs track `index` of a piece of n samples at position through its strip (sources,
        trim, dynamics, inserts, delay, fader and pan, limiter, meters) into the lane's
        work buffer; inputStart indexes `inputs`. True when the track is audible. Touches
        only the track's own strip and its entries of the per-track vectors, so tracks
        may run on different threads at once, each in its own lane. */
    bool runStrip (const RenderGraph& graph, size_t index, juce::int64 position, int inputStart, int n,
                   const Call& call, Lane lane) noexcept;

    /** Most tracks runStrips takes at once. */
    static constexpr int maxGroup = 4;

    /** Runs tracks first to first + count - 1 (count at most maxGroup) of a piece as
        runStrip does, track first + k in lanes[k], and sets audible[k]. Their EQs,
        compressors and limiters run side by side, which keeps the processor busier than
        one strip's recursions can, and each track's samples and state are exactly those
        runStrip gives it alone: tracks may be grouped in any way. */
    void runStrips (const RenderGraph& graph, size_t first, int count, juce::int64 position, int inputStart, int n,
                    const Call& call, Lane* const* lanes, bool* audible) noexcept;

    /** Adds a track's work buffer (from runStrip, with the lag it noted) to the sends,
        the cue target and its output (a group bus or out at outStart). Tracks in session
        order. */
    void mixTrack (const RenderGraph& graph, size_t index, juce::int64 position, const juce::AudioBuffer<float>& work,
                   bool audible, int lag, juce::AudioBuffer<float>& out, int outStart, int n) noexcept;

    /** The bus stage of a piece: the direct sum waits for the slowest bus, then the aux
        and group buses run and are added to out. */
    void finishPiece (const RenderGraph& graph, juce::AudioBuffer<float>& out, int outStart, int n,
                      const Call& call) noexcept;

private:
    struct StripStep;

    void startStrip (const RenderGraph& graph, size_t index, juce::int64 position, int inputStart, int n,
                     const Call& call, Lane& lane, StripStep& step) noexcept;
    StripProcessor::RenderMemory* finishStrip (const RenderGraph& graph, size_t index, juce::int64 position, int n,
                                               StripStep& step) noexcept;

    void renderPiece (const RenderGraph& graph, juce::int64 position, juce::AudioBuffer<float>& out, int outStart,
                      int n, const Call& call) noexcept;

    void addSources (const Track& track, const TrackLive& live, juce::int64 position, int inputStart, int n,
                     juce::AudioBuffer<float>& into) noexcept;

    static void pointAt (juce::AudioBuffer<float>& view, juce::AudioBuffer<float>& storage, int n) noexcept;

    juce::AudioBuffer<float> workStorage;
    std::array<juce::AudioBuffer<float>, 2> auxStorage;
    std::array<juce::AudioBuffer<float>, 4> groupStorage;

    JUCE_DECLARE_NON_COPYABLE (RenderState)
};

} // namespace vesk
