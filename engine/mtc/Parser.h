#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vesk::mtc
{

/** The row of the time-code format table (timecodeFormats) for an MTC rate code (0..3):
    24, 25, 30 drop-frame and 30 fps. */
int formatForRateCode (int rateCode) noexcept;

/** What the parser knows at one clock time. */
struct Status
{
    bool hasTime = false;
    bool running = false;       // quarter frames arrived in the last 150 ms
    double seconds = 0.0;       // the time code in seconds, extrapolated while running
    int formatIndex = 2;        // row of timecodeFormats
    juce::String text;          // the time code as text; empty without a time
};

/** Decodes MIDI time code: quarter-frame messages (eight pieces that together carry one
    time code) and full-frame SysEx messages. Any other message, and anything malformed,
    is ignored. Not thread-safe: its owner guards it. */
class Parser
{
public:
    /** Decodes one message that arrived at the clock time nowMs. */
    void feed (const juce::MidiMessage& message, double nowMs);

    /** The time code at the clock time nowMs: a running code is extrapolated from its
        last complete sequence, a code stopped for 150 ms or sent as a full frame stays
        where it was. */
    Status status (double nowMs) const;

    /** A quarter frame counts as running this long after it arrived. */
    static constexpr double runningMs = 150.0;

private:
    void quarterFrame (int data, double nowMs);
    void fullFrame (const juce::uint8* bytes, double nowMs);

    /** Reads the fields in the row of rateCode; false (nothing else changed) for a code
        the format refuses. */
    bool decodeTime (juce::int64& frameCount);

    std::array<int, 8> nibbles {};
    int pieces = 0;
    int expectedPiece = 0;
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    int rateCode = 1;
    bool hasTime = false;
    double time = 0.0;
    double lastQuarterMs = -1.0;
    double timeMs = 0.0;
    int formatIndex = 2;
};

} // namespace vesk::mtc
