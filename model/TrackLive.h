#pragma once

#include "dsp/CompressorSettings.h"
#include "dsp/Limiter.h"
#include "dsp/TrackEq.h"
#include "model/InsertChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vesk
{

/** The live mixer state of one track or bus strip, shared by every copy of the session.

    Settings are atomics written by the message thread and read by the audio thread;
    the audio state (meters, limiter, delay lines) is written by the audio thread only.
    The insert chain is an immutable list swapped whole under `chainLock`; the audio
    thread only try-locks it. Undo never touches a strip. */
struct TrackLive
{
    static constexpr int delayLineSize = 32768;

    /** What the audio thread works in for a strip that plays: the two delay rings of the
        track delay and delay compensation, and the track limiter (a quarter of a megabyte
        in all). A strip gets it only once it has something to play (see
        prepareRenderMemory), so that a session of many empty tracks costs no more than it
        holds. Written by the audio thread only, once made. */
    struct RenderMemory
    {
        RenderMemory();

        std::vector<float> delayLineL, delayLineR;   // delayLineSize samples each
        int delayLinePos = 0;
        Limiter limiter;
    };

    TrackLive();
    ~TrackLive();

    std::atomic<float> volumeDb { 0.0f };
    std::atomic<float> pan { 0.0f };
    std::atomic<float> peakL { 0.0f }, peakR { 0.0f };
    std::atomic<float> inPeakL { 0.0f }, inPeakR { 0.0f };
    std::atomic<bool> mute { false }, solo { false }, invert { false };
    TrackEq eq;
    CompressorSettings comp;
    std::atomic<float> compGainReduction { 0.0f };
    std::atomic<float> compEnvelope { 0.0f };
    std::atomic<int> trackType { 0 };
    std::atomic<double> limiterRate { 0.0 };
    std::atomic<bool> limiterPrepared { false };
    std::atomic<float> trim { 0.0f };
    std::atomic<float> lastTrimGain { -1.0f };
    std::atomic<int> outBus { 0 };
    std::atomic<bool> mono { false }, dim { false };
    std::atomic<int> autoMode { 0 };
    std::atomic<int> autoParam { 0 };
    std::atomic<int> height { 96 };
    std::atomic<float> cueDb { 0.0f };
    std::atomic<float> delayMs { 0.0f };
    std::atomic<float> sendA { -80.0f }, sendB { -80.0f };
    std::atomic<bool> limiter { true };
    std::atomic<float> ceiling { -1.0f };
    std::atomic<float> limiterGainReduction { 0.0f };
    juce::SpinLock chainLock;
    std::shared_ptr<InsertChain> chain;
    std::vector<PendingInsert> pendingInserts;
    std::atomic<bool> armed { false };
    std::atomic<bool> monitor { false };
    std::atomic<int> inputMode { -1 };

    /** Makes the strip's render memory unless it has it. Any thread but the audio thread
        (it allocates); the renderers call it through Session::prepareRenderMemory before a
        session reaches them. */
    void prepareRenderMemory();

    /** The render memory, or null while the strip has had nothing to play: its delays and
        its limiter would then only pass silence, so the audio thread skips them. */
    RenderMemory* getRenderMemory() const noexcept { return renderMemory.load (std::memory_order_acquire); }

    /** Installs a new insert chain; the replaced one is retired. Message thread. */
    void setChain (std::shared_ptr<InsertChain> newChain);

    /** Runs the sounding inserts in place on the first numSamples samples of the first
        two channels, or leaves the block dry when the chain lock is busy. Audio thread
        (or a render thread that owns its strips). */
    void processChain (juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi) noexcept;

    /** Sum of the latencies of the sounding inserts. From the audio thread it only
        try-locks and answers 0 when the chain is busy; elsewhere it waits. */
    int chainLatency (bool fromAudioThread) const noexcept;

    /** True when the chain holds an insert that is not bypassed and is not a built-in
        effect. Message thread. */
    bool hasExternalInsert() const;

    /** Copies the settings the strip table marks as copied (model/StripFields.h: not
        mono/dim, meters, audio state, chain or pending inserts), each with one atomic store. */
    void copySettingsFrom (const TrackLive& other) noexcept;

    /** Applies the preset of a role (clamped to 0..4: none, dialogue, M&E, effects, guide):
        the settings the strip table gives role values (the EQ bands and switch, the
        compressor, the limiter switch and ceiling, the fader and trackType), each with one
        atomic store. Adds no undo step and marks nothing modified. Message thread. */
    void applyRolePreset (int role) noexcept;

    /** Raises a meter to value when value is larger (audio thread). */
    static void raiseMeter (std::atomic<float>& meter, float value) noexcept;

    /** Reads a meter and resets it to 0, so that each peak is seen once. */
    static float takeMeter (std::atomic<float>& meter) noexcept;

private:
    std::atomic<RenderMemory*> renderMemory { nullptr };   // owned

    JUCE_DECLARE_NON_COPYABLE (TrackLive)
};

/** Label of an input choice ("IN 1", "IN 2+3"); a negative choice uses the fallback,
    itself raised to at least 0. */
juce::String inputLabel (int choice, int fallback);

} // namespace vesk
