#pragma once

#include "dsp/LoudnessMeter.h"
#include "engine/MasterStrip.h"
#include "engine/ReadAhead.h"
#include "engine/RecordedTake.h"
#include "engine/RenderState.h"
#include "engine/SecondCard.h"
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

    The transport has no methods: the message thread writes the atomics below and reads
    `playPosition`, `playing` and `outputLatency`:
    - play: 0 into `stopCountdown`, then true into `playing`;
    - stop: false into `playing` (the output fades out over 256 samples);
    - locate: a position (0 or more) into `pendingLocate`, applied at the next sub-block;
    - loop: `loopStart` and `loopEnd` (start below end), then `loopOn`;
    - timed stop: a sample count into `stopCountdown` after starting.

    Threads: the callbacks run on the device thread; every other method on the message
    thread. The audio thread never waits for a lock, never allocates (but for a snapshot
    with more tracks than the render state reserves) and never drops the last reference
    of a session: replaced snapshots are released by setSession on the message thread. */
class AudioEngine : public juce::AudioIODeviceCallback,
                    private juce::AsyncUpdater
{
public:
    /** Constructs every field; no device is opened. */
    AudioEngine();

    /** Does what shutdown() does, then releases the buffers and both snapshots. */
    ~AudioEngine() override;

    //==============================================================================
    juce::AudioDeviceManager deviceManager;

    std::atomic<bool> pdcEnabled { true };
    Loudness::Meter loudness;
    std::atomic<int> recordBits { 24 };
    std::atomic<int> recordRate { 48000 };
    std::atomic<int> defaultInput { 0 };
    SecondCard secondCard;

    /** Peaks of the first two device inputs since the last read (read with exchange 0). */
    std::atomic<float> inputPeakL { 0.0f }, inputPeakR { 0.0f };

    /** Called on the message thread after every device start with the device's rate. */
    std::function<void (double)> onDeviceRate;

    std::atomic<int> numOutputs { 2 };

    /** Mono master, (left + right) x 0.5 per sample, as a ring of masterRingSize samples;
        masterRingPos counts the samples written so far. Read with copyLatestMaster. */
    static constexpr int masterRingSize = 16384;
    std::atomic<int> masterRingPos { 0 };

    std::atomic<juce::int64> auditionClipId { 0 };
    std::atomic<bool> abReference { false };
    std::atomic<bool> takesMuted { false };
    std::atomic<juce::int64> punchIn { -1 }, punchOut { -1 };
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> firstRecordedSample { -1 };
    std::atomic<int> activeInputs { 0 };
    std::atomic<int> droppedWrites { 0 };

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

    /** Sub-blocks that found `streamLock` busy since the last start; they are written as
        silence at the next sub-block so that the take keeps its place. */
    std::atomic<int> lockedOutBlocks { 0 };

    /** The largest number of samples waiting in any writer FIFO since the last start. */
    std::atomic<int> writerFifoHighWater { 0 };

    //==============================================================================
    // Actor headphones, beeps and talkback (AudioEngineCue.cpp)
    std::atomic<bool> cueEnabled { false };
    std::atomic<bool> cueSeparateMix { false };
    std::atomic<int> cuePair { 1 };
    std::atomic<float> cueLevelDb { 0.0f };
    std::atomic<float> beepLevelDb { 0.0f };
    std::atomic<float> talkbackDb { 0.0f };
    std::atomic<float> duckDb { -12.0f };
    std::atomic<int> talkbackInput { 0 };
    std::atomic<bool> talkbackHeld { false };
    std::atomic<float> cuePeakL { 0.0f }, cuePeakR { 0.0f };

    static constexpr int maxBeeps = 8;
    std::array<std::atomic<juce::int64>, maxBeeps> beeps {};
    std::atomic<int> beepCount { 0 };

    /** Checks that the main device has output pair p (outputs 2p and 2p + 1) and enables
        outputs 0 to 2p + 1. Empty on success. Message thread. */
    juce::String enableCueOutputs (int pair);

    /** The headphone stage of one sub-block: talkback, second card, meters. Audio thread,
        right after renderBlock. */
    void renderCueOutputs (int n, const float* const* inputs, int numInputs, int offset) noexcept;

    //==============================================================================
    // Transport
    std::atomic<bool> playing { false };
    std::atomic<int> stopCountdown { 0 };
    std::atomic<juce::int64> playPosition { 0 };
    std::atomic<juce::int64> pendingLocate { -1 };
    std::atomic<bool> loopOn { false };
    std::atomic<juce::int64> loopStart { 0 }, loopEnd { 0 };
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> outputLatency { 0 };

    //==============================================================================
    /** Opens the main device output-only from a saved device state (or null), preferring
        48000 Hz and 512 samples; the state's input device becomes preferredInput. True
        when the device manager reported no error. */
    bool initialise (const juce::XmlElement* savedState);

    /** Unregisters the engine, stops the writer thread, closes the second card and the
        main device. A second call is harmless. */
    void shutdown();

    /** Publishes a snapshot; the audio thread takes it at its next block. The strips of
        the snapshot that can sound get their render memory here first
        (Session::prepareRenderMemory). The snapshot it replaces in the exchange is released
        here. */
    void setSession (std::shared_ptr<const Session> session);

    /** Opens an input on the main device when none is active; true when input channels
        are active afterwards. Tracks of the newest snapshot armed or monitored since it
        was published get their render memory first. */
    bool ensureInputOpen();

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

    // Snapshot exchange: pending/hasPending (and the clip end computed with each snapshot)
    // are guarded by snapshotLock; the audio thread only tries it.
    juce::SpinLock snapshotLock;
    std::shared_ptr<const Session> pending;
    juce::int64 pendingClipEnd = 0;
    bool hasPending = false;

    // The newest snapshot given to setSession. Message thread only.
    std::shared_ptr<const Session> newest;

    // Audio thread only.
    std::shared_ptr<const Session> current;
    juce::int64 currentClipEnd = 0;
    RenderState renderState;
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

    // Written by the audio thread, read by any thread.
    std::unique_ptr<std::atomic<float>[]> masterRing;

    bool isShutDown = false;

    // Touches the pages of what plays next, on a thread of its own.
    ReadAhead readAhead { playPosition, loopOn, loopStart, loopEnd };

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
    JUCE_DECLARE_NON_MOVEABLE (AudioEngine)
};

} // namespace vesk
