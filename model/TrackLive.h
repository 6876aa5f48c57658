#pragma once

#include "dsp/CompressorSettings.h"
#include "dsp/TrackEq.h"
#include "model/InsertChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vesk
{

/** The meters of a strip, written by the live engine's audio thread only (a raise
    keeps the larger value) and taken by the interface (exchange with 0, so each peak is
    seen once). Offline renders raise meters of their own, never these. */
struct StripMeters
{
    std::atomic<float> peakL { 0.0f }, peakR { 0.0f };       // output, linear
    std::atomic<float> inPeakL { 0.0f }, inPeakR { 0.0f };   // after trim, before the dynamics, linear
    std::atomic<float> compGainReduction { 0.0f };          // dB
    std::atomic<float> limiterGainReduction { 0.0f };       // dB

    /** Raises a meter to value when value is larger (audio thread). */
    static void raise (std::atomic<float>& meter, float value) noexcept;

    /** Reads a meter and resets it to 0, so that each peak is seen once. */
    static float take (std::atomic<float>& meter) noexcept;
};

/** How the timeline shows a track: its row height and the automation lane it shows. No
    renderer reads it. Written and read on the message thread (atomics, as the strip's
    table reads every field through one member type). */
struct StripView
{
    std::atomic<int> height { 96 };      // pixels
    std::atomic<int> autoParam { 0 };    // lane shown: 0 volume, 1 pan, 2 send A, 3 send B
};

/** What a session says about one track or bus strip, shared by every copy of the
    session: the settings the renderers read (the strip table, model/StripFields.h), the
    insert chain, the record arm and input choice; beside them, in records of their own,
    the strip's meters and how the timeline shows it. Undo never touches a strip.

    Settings are atomics written by the message thread and read by the renderers while
    they run. The insert chain is an immutable list swapped whole under `chainLock`; the
    audio thread only tries it, and other readers never keep it from the audio thread.
    What a renderer keeps between blocks (filters, envelopes, limiter, delay rings, the
    plug-in instances of an offline render) is its own (engine/StripProcessor.h), so that
    no render disturbs another. */
struct TrackLive
{
    TrackLive();
    ~TrackLive();

    std::atomic<float> volumeDb { 0.0f };
    std::atomic<float> pan { 0.0f };
    std::atomic<bool> mute { false }, solo { false }, invert { false };
    TrackEq eq;
    CompressorSettings comp;
    std::atomic<int> trackType { 0 };
    std::atomic<float> trim { 0.0f };
    std::atomic<int> outBus { 0 };
    std::atomic<bool> mono { false }, dim { false };
    std::atomic<int> autoMode { 0 };
    std::atomic<float> cueDb { 0.0f };
    std::atomic<float> delayMs { 0.0f };
    std::atomic<float> sendA { -80.0f }, sendB { -80.0f };
    std::atomic<bool> limiter { true };
    std::atomic<float> ceiling { -1.0f };
    ChainLock chainLock;
    std::shared_ptr<InsertChain> chain;
    std::vector<PendingInsert> pendingInserts;
    std::atomic<bool> armed { false };
    std::atomic<bool> monitor { false };
    std::atomic<int> inputMode { -1 };

    StripMeters meters;
    StripView view;

    /** Installs a new insert chain; the replaced one is retired. Message thread. */
    void setChain (std::shared_ptr<InsertChain> newChain);

    /** The installed chain (null when none), read under the chain lock (shared with the
        other readers). Not for the audio thread, which only tries the lock. */
    std::shared_ptr<InsertChain> currentChain() const;

    /** True when the chain holds an insert that is not bypassed and is not a built-in
        effect. Message thread. */
    bool hasExternalInsert() const;

private:
    JUCE_DECLARE_NON_COPYABLE (TrackLive)
};

/** Label of an input choice ("IN 1", "IN 2+3"); a negative choice uses the fallback,
    itself raised to at least 0. */
juce::String inputLabel (int choice, int fallback);

} // namespace vesk
