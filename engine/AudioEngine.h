#pragma once

#include "dsp/LoudnessMeter.h"
#include "engine/CueOutputs.h"
#include "engine/Listening.h"
#include "engine/LiveStripPool.h"
#include "engine/MasterStrip.h"
#include "engine/ReadAhead.h"
#include "engine/RecordedTake.h"
#include "engine/RecordingControl.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "engine/SecondCard.h"
#include "engine/Transport.h"
#include "model/Session.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

class RecordingFileWriter;

/** The real-time heart of the program: owns the main audio device, renders the published
    session into it, keeps the transport and measures the master.

    The message thread drives it through its control objects, each of which keeps its
    atomics and the order of their writes: `transport` (play, stop, locate, loop, timed
    stop), `recording` (punch range, format, readings; the targets and the takes pass
    through startRecording and stopRecording), `cue` (the actor's headphones, beeps,
    talkback) and `listening` (audition, A/B, takes muted, delay compensation). What the
    engine reports (device rate, latency, inputs, peaks) is read through its methods;
    nothing outside the engine writes its atomics.

    Threads: the callbacks run on the device thread, which may hand the track strips of a
    block to the workers of its LiveStripPool; every other method on the message thread
    unless its note says otherwise. The audio thread never waits for a lock, never
    allocates (but for a snapshot with more tracks than the render state reserves) and
    never drops the last reference of a session: replaced snapshots are released by
    setSession on the message thread. */
class AudioEngine : public juce::AudioIODeviceCallback,
                    private juce::AsyncUpdater
{
public:
    /** Constructs every field; no device is opened. renderThreads: the threads that may
        run the track strips of a block (LiveStripPool; 0 = this machine's default, 1 =
        the audio thread alone). */
    explicit AudioEngine (int renderThreads = 0);

    /** Does what shutdown() does, then releases the buffers and both snapshots. */
    ~AudioEngine() override;

    //==============================================================================
    juce::AudioDeviceManager deviceManager;

    Transport transport;
    RecordingControl recording;
    CueOutputs cue;
    Listening listening;
    Loudness::Meter loudness;
    SecondCard secondCard;

    /** Called on the message thread after every device start with the device's rate. */
    std::function<void (double)> onDeviceRate;

    //==============================================================================
    // Settings and readings. Any thread.

    /** The input choice of tracks whose own is negative (message thread). */
    void setDefaultInput (int choice) noexcept { defaultChoice = choice; }
    int defaultInput() const noexcept { return defaultChoice.load(); }

    /** The rate of the open device. */
    double sampleRate() const noexcept { return deviceRate.load(); }

    /** Samples between the timeline position and the rendered output of the last played
        block: the renderer's compensation latency and the master chain's. */
    int outputLatency() const noexcept { return latency.load(); }

    /** Active input and output channels of the open device. */
    int activeInputs() const noexcept { return inputCount.load(); }
    int numOutputs() const noexcept { return outputCount.load(); }

    /** The peaks of the first two device inputs since the last call (left, right). */
    std::pair<float, float> takeInputPeaks() noexcept { return { inputPeakL.exchange (0.0f), inputPeakR.exchange (0.0f) }; }

    /** Mono master, (left + right) x 0.5 per sample, as a ring of masterRingSize samples.
        Read with copyLatestMaster. */
    static constexpr int masterRingSize = 16384;

    /** Stands in for the device thread in tests that drive the interface without a
        running device: writes what only the engine writes. Never used by the program. */
    struct TestSeam
    {
        static void setPlayPosition (AudioEngine& engine, juce::int64 position) noexcept;
        static void clearLocate (AudioEngine& engine) noexcept;
        static void setRecording (AudioEngine& engine, bool on, juce::int64 firstSample = -1) noexcept;
        static void setActiveInputs (AudioEngine& engine, int count) noexcept;
        static void setOutputLatency (AudioEngine& engine, int samples) noexcept;
        static void raiseInputPeaks (AudioEngine& engine, float left, float right) noexcept;
        static void raiseCuePeaks (AudioEngine& engine, float left, float right) noexcept;
        /** The one-thread share of a block above which the strips are spread (0 = always). */
        static void setSpreadThreshold (AudioEngine& engine, double share) noexcept;
    };

    /** Threads that may run the track strips, and whether they are spread now. Any thread. */
    int renderThreads() const noexcept { return strips.threadCount(); }
    bool stripsSpread() const noexcept { return strips.isSpreading(); }

    /** Input device to open on demand, and the one last closed for stalling. */
    juce::String preferredInput;
    juce::String closedInput;

    /** Drains the recording FIFOs to disk. */
    juce::TimeSliceThread writerThread { "Velmora registrazione" };

    //==============================================================================
    // Recording (AudioEngineRecording.cpp)

    /** One track to record: its id, the WAV file to write and its input choice. */
    struct RecordTarget
    {
        int trackId = 0;
        juce::File file;
        int inputChoice = 0;
    };

    /** The live waveform of one recording: the extremes of every 256-sample bucket,
        scaled by 32767. The vectors are sized once at the start; the audio thread writes
        them and the timeline reads them without a lock. */
    struct LivePeaks
    {
        static constexpr int bucketSize = 256;

        LivePeaks (int track, double rate);

        /** Adds count samples (both sources; right may equal left). */
        void push (const float* left, const float* right, int count) noexcept;

        int trackId = 0;
        std::atomic<juce::int64> firstSample { -1 };
        std::vector<juce::int16> mins, maxs;
        std::atomic<int> count { 0 };
        float bucketMin = 0.0f, bucketMax = 0.0f;
        int bucketFill = 0;
    };

    /** One file being recorded; owned by `streams` while recording. */
    struct RecordStream
    {
        int trackId = 0;
        juce::File file;
        int leftChannel = 0;
        int rightChannel = -1;
        juce::int64 firstSample = -1;
        juce::int64 latency = 0;
        std::atomic<juce::int64> samplesWritten { 0 };
        std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
        std::shared_ptr<LivePeaks> peaks;
        RecordingFileWriter* fileWriter = nullptr;   // owned by `writer`; counts what reached the file
    };

    /** Samples of the writer FIFO of each recorded file. */
    static constexpr int recordFifoSamples = 262144;

    /** Opens one mono WAV a target (a name already taken gets a free sibling, so that no
        take is overwritten) and hands them to the audio thread. Empty on success, else
        the reason. Message thread. */
    juce::String startRecording (const std::vector<RecordTarget>& targets);

    /** Closes the files and returns one take a file that holds samples, in target order;
        files without samples are deleted. Message thread. */
    std::vector<RecordedTake> stopRecording();

    /** Input plus output latency of the open device, plus the latency the renderer and the
        master strip give the newest snapshot (what `outputLatency` reads once that snapshot
        has played), in samples. Message thread. */
    juce::int64 recordLatencySamples();

    /** Guards `streams` and `streamGeneration` (counts the starts); the audio thread only
        tries it. */
    juce::SpinLock streamLock;
    std::vector<std::unique_ptr<RecordStream>> streams;
    int streamGeneration = 0;

    /** The waveforms of the running recording, for the timeline (message thread). */
    std::vector<std::shared_ptr<LivePeaks>> livePeaks;

    //==============================================================================
    // Actor headphones, beeps and talkback (AudioEngineCue.cpp); set through `cue`.

    /** Checks that the main device has output pair p (outputs 2p and 2p + 1) and enables
        outputs 0 to 2p + 1. Empty on success. Message thread. */
    juce::String enableCueOutputs (int pair);

    /** The headphone stage of one sub-block: talkback, second card, meters. Audio thread,
        right after renderBlock. */
    void renderCueOutputs (int n, const float* const* inputs, int numInputs, int offset) noexcept;

    //==============================================================================
    /** Opens the main device output-only from a saved device state (or null), preferring
        48000 Hz and 512 samples; the state's input device becomes preferredInput. True
        when the device manager reported no error. */
    bool initialise (const juce::XmlElement* savedState);

    /** Unregisters the engine, stops the writer thread, closes the second card and the
        main device. A second call is harmless. */
    void shutdown();

    /** Publishes a snapshot; the audio thread takes it at its next block. Its graph is
        built here (RenderGraph::live): the strips that stay keep their processors (state,
        memory, plug-in instances), new strips get new ones, the strips that can sound get
        their render memory. The snapshot it replaces in the exchange is released here. */
    void setSession (std::shared_ptr<const Session> session);

    /** Opens an input on the main device when none is active; true when input channels
        are active afterwards. Tracks of the newest snapshot armed or monitored since it
        was published get their render memory first. */
    bool ensureInputOpen();

    /** Arms or disarms a track for recording, and switches its input monitoring. A track
        about to hear its input gets its render memory (delay rings) before its flag is
        set, so that its first block is delay-compensated like the tracks that already
        play. Message thread. */
    void setArmed (TrackLive& strip, bool armed);
    void setMonitored (TrackLive& strip, bool monitored);

    /** Closes the input side of the main device; returns the input's name (empty when
        none was open). That device is skipped by the next ensureInputOpen. */
    juce::String closeInput();

    /** Adds "preferredInput" to a device state about to be written to "audio.xml". */
    void storePreferredInput (juce::XmlElement& state) const;

    /** Copies the latest samples of the master ring (at most maxCount, oldest first, ending
        at the newest) into dest; returns how many. Any thread. */
    int copyLatestMaster (float* dest, int maxCount) const noexcept;

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    /** Renders one sub-block of n samples (at most RenderState::maxPiece) at offset o of
        the device block into `master`. Audio thread. */
    void renderBlock (int n, const float* const* inputs, int numInputs, int offset) noexcept;

    /** Where the session ends for the automatic stop: the last clip end or ZEV cue out,
        and the end of the picture at its current offset. Any thread. */
    static juce::int64 contentEnd (const Session& session) noexcept;

private:
    void handleAsyncUpdate() override;

    void meterDeviceInputs (const float* const* inputs, int numInputs, int numSamples) noexcept;
    void meterArmedTracks (const float* const* inputs, int numInputs, int numSamples) noexcept;
    void setRenderInputs (const float* const* inputs, int numInputs, int offset) noexcept;
    bool anyMonitoredTrack() const noexcept;
    juce::int64 sessionEnd() const noexcept;

    void recordSubBlock (juce::int64 position, int n, const float* const* inputs, int numInputs, int offset) noexcept;
    void writeToStreams (juce::int64 position, int n, const float* const* inputs, int numInputs, int offset) noexcept;
    void takeHeadphoneProgramme (int n) noexcept;
    void addBeeps (juce::int64 position, int n) noexcept;
    void routeCueOutputs (float* const* outputs, int numOutputChannels, int offset, int n) noexcept;

    // A published session with the graph the engine renders it through, and the clip end
    // found once for it.
    struct Snapshot
    {
        std::shared_ptr<const Session> session;
        std::shared_ptr<RenderGraph> graph;
        juce::int64 clipEnd = 0;
        // Per-track render memory for a session with more tracks than the audio thread's
        // has room for: adopted there, and the old memory freed with the snapshot.
        RenderState::TrackMemory trackMemory;
        // The lanes the strips write into when they are spread over threads; shared with
        // the snapshots before while large enough.
        std::shared_ptr<LiveStripPool::Lanes> lanes;
    };

    // Snapshot exchange: pending/hasPending are guarded by snapshotLock; the audio thread
    // only tries it.
    juce::SpinLock snapshotLock;
    Snapshot pending;
    bool hasPending = false;

    // The newest snapshot given to setSession. Message thread only.
    Snapshot newest;

    // Audio thread only (the pool's workers run strips that it hands over).
    Snapshot current;
    RenderState renderState;
    LiveStripPool strips;
    juce::AudioBuffer<float> master { 2, RenderState::maxPiece };
    MasterStripState masterStrip;
    bool masterNeedsReset = true;
    std::array<const float*, 64> inputPointers {};
    float transportGain = 0.0f;
    int masterTail = 0;   // samples the master strip still holds after a fade-out

    // Recording, audio thread only: sub-blocks that found streamLock busy, written as
    // silence once the lock is free again.
    struct MissedSpan { juce::int64 position = 0; int length = 0; };
    std::array<MissedSpan, 8> missedSpans {};
    int numMissedSpans = 0;
    int seenGeneration = 0;   // streamGeneration at the last time the lock was taken
    std::vector<float> silence = std::vector<float> ((size_t) RenderState::maxPiece, 0.0f);

    // Headphones, audio thread only.
    juce::AudioBuffer<float> cueBuffer { 2, RenderState::maxPiece };
    juce::AudioBuffer<float> cueSource { 2, RenderState::maxPiece };
    std::vector<float> talkbackScratch = std::vector<float> ((size_t) RenderState::maxPiece, 0.0f);
    bool cueFilled = false;

    // Written by the device thread, read by any thread.
    std::atomic<double> deviceRate { 48000.0 };
    std::atomic<int> latency { 0 };
    std::atomic<int> inputCount { 0 };
    std::atomic<int> outputCount { 2 };
    std::atomic<float> inputPeakL { 0.0f }, inputPeakR { 0.0f };
    std::unique_ptr<std::atomic<float>[]> masterRing;
    std::atomic<int> masterRingPos { 0 };   // samples written so far

    // Written by the message thread, read by the audio thread.
    std::atomic<int> defaultChoice { 0 };

    bool isShutDown = false;

    // Touches the pages of what plays next, on a thread of its own.
    ReadAhead readAhead { transport.position, transport.loopOn, transport.loopFrom, transport.loopTo };

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
    JUCE_DECLARE_NON_MOVEABLE (AudioEngine)
};

} // namespace vesk
