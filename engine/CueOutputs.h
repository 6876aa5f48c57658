#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <utility>

namespace vesk
{

class AudioEngine;

/** The actor's headphones as the engine feeds them: the feed's levels and output pair,
    the separate director's mix, the talkback, the countdown beeps and the headphone
    meter. The message thread sets them, any thread reads them, the engine's audio thread
    raises the meter (its side is private to the engine).

    Write order kept here: a feed is written whole before the headphones are switched on;
    switching them off releases the talkback; beeps are cleared (count 0), placed, then
    counted, so that the audio thread never counts a beep not yet placed. */
class CueOutputs
{
public:
    static constexpr int maxBeeps = 8;

    /** What the headphones carry and where. */
    struct Feed
    {
        int pair = 1;               // outputs 2 pair + 1 and 2 pair + 2 of the main device
        float levelDb = 0.0f;       // the programme
        float beepLevelDb = 0.0f;
        float talkbackDb = 0.0f;
        float duckDb = -12.0f;      // the programme while the talkback is held
        int talkbackInput = 0;      // main device input of the director's microphone
    };

    //==============================================================================
    // Message thread

    void setFeed (const Feed& feed) noexcept;
    void setEnabled (bool on) noexcept;

    /** The director's per-track mix instead of the master. */
    void setSeparateMix (bool on) noexcept { separateMix = on; }

    /** The talkback button; it speaks only while the headphones are on. */
    void holdTalkback (bool held) noexcept { talkbackHeld = held; }

    /** The countdown beeps at these timeline positions (at most maxBeeps). */
    void setBeeps (const juce::int64* positions, int count) noexcept;
    void clearBeeps() noexcept { beepCount = 0; }

    //==============================================================================
    // Any thread

    bool isEnabled() const noexcept { return enabled.load(); }
    bool isSeparateMix() const noexcept { return separateMix.load(); }
    bool isTalkbackHeld() const noexcept { return talkbackHeld.load(); }
    Feed feed() const noexcept;
    int beepCountNow() const noexcept { return beepCount.load(); }
    juce::int64 beepAt (int index) const noexcept { return beeps[(size_t) index].load(); }

    /** The headphone peaks since the last call (left, right); each peak is seen once. */
    std::pair<float, float> takePeaks() noexcept { return { peakL.exchange (0.0f), peakR.exchange (0.0f) }; }

private:
    friend class AudioEngine;

    std::atomic<bool> enabled { false };
    std::atomic<bool> separateMix { false };
    std::atomic<int> pair { 1 };
    std::atomic<float> levelDb { 0.0f };
    std::atomic<float> beepLevelDb { 0.0f };
    std::atomic<float> talkbackDb { 0.0f };
    std::atomic<float> duckDb { -12.0f };
    std::atomic<int> talkbackInput { 0 };
    std::atomic<bool> talkbackHeld { false };
    std::atomic<float> peakL { 0.0f }, peakR { 0.0f };
    std::array<std::atomic<juce::int64>, maxBeeps> beeps {};
    std::atomic<int> beepCount { 0 };
};

} // namespace vesk
