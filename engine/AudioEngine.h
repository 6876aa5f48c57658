#pragma once

#include "engine/LoudnessMeter.h"
#include "engine/MasterStrip.h"
#include "engine/RenderState.h"
#include "engine/SecondCard.h"
#include "model/Session.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace vesk
{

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

    /** Publishes a snapshot; the audio thread takes it at its next block. The snapshot it
        replaces in the exchange is released here. */
    void setSession (std::shared_ptr<const Session> session);

    /** Opens an input on the main device when none is active; true when input channels
        are active afterwards. */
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

    // Snapshot exchange: pending/hasPending (and the clip end computed with each snapshot)
    // are guarded by snapshotLock; the audio thread only tries it.
    juce::SpinLock snapshotLock;
    std::shared_ptr<const Session> pending;
    juce::int64 pendingClipEnd = 0;
    bool hasPending = false;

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

    // Written by the audio thread, read by any thread.
    std::unique_ptr<std::atomic<float>[]> masterRing;

    bool isShutDown = false;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
    JUCE_DECLARE_NON_MOVEABLE (AudioEngine)
};

} // namespace vesk
