/*
 * Turns MIDI time code into seconds plus the clock time at which they held. Quarter frames gather
 * in nibbles until a complete sequence is there, while a full frame carries everything at once.
 * Both paths check their fields through decodeTime(), and status() works out the present time from
 * the stored pair.
 */
#include "engine/mtc/Parser.h"

#include "dsp/Timecode.h"

#include <algorithm>

namespace vesk::mtc
{

int formatForRateCode (int rateCode) noexcept
{
    static constexpr int rows[] = { 1, 2, 4, 5 };
    return rows[rateCode & 3];
}

void Parser::feed (const juce::MidiMessage& message, double nowMs)
{
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();

    if (size >= 2 && bytes[0] == 0xf1)
        quarterFrame (bytes[1], nowMs);
    else if (size >= 10 && bytes[0] == 0xf0 && bytes[1] == 0x7f && bytes[3] == 0x01 && bytes[4] == 0x01)
        fullFrame (bytes, nowMs);
}

void Parser::quarterFrame (int data, double nowMs)
{
    const int piece = (data >> 4) & 7;
    const int value = data & 0x0f;

    // Piece 0 and a piece out of order restart the count. Joining at piece 3 gives only 5 pieces
    // by piece 7, so nothing is decoded until a whole run from 0 to 7 has arrived.
    if (piece != expectedPiece || piece == 0)
        pieces = 0;

    nibbles[(size_t) piece] = value;
    ++pieces;
    expectedPiece = (piece + 1) & 7;
    lastQuarterMs = nowMs;

    if (piece != 7 || pieces < 8)
        return;

    frames = nibbles[1] * 16 + nibbles[0];
    // The low half comes first: nibbles 11 and 3 give 3 * 16 + 11 = 59.
    seconds = nibbles[3] * 16 + nibbles[2];
    minutes = nibbles[5] * 16 + nibbles[4];
    hours = (nibbles[7] & 1) * 16 + nibbles[6];
    // Piece 7 shares its nibble: a value of 6 means hour bit 0 and rate code 3.
    rateCode = (nibbles[7] >> 1) & 3;
    formatIndex = formatForRateCode (rateCode);

    juce::int64 count = 0;
    if (decodeTime (count))
    {
        hasTime = true;
        // The last piece arrives two frames after the frame the sequence names.
        time = (double) (count + 2) / timecodeFormats[(size_t) formatIndex].fps;
        timeMs = nowMs;
    }
}

void Parser::fullFrame (const juce::uint8* bytes, double nowMs)
{
    rateCode = (bytes[5] >> 5) & 3;
    hours = bytes[5] & 0x1f;
    minutes = bytes[6];
    seconds = bytes[7];
    frames = bytes[8];
    formatIndex = formatForRateCode (rateCode);

    juce::int64 count = 0;
    if (decodeTime (count))
    {
        hasTime = true;
        time = (double) count / timecodeFormats[(size_t) formatIndex].fps;
        // Makes status() report a standing code until another quarter frame arrives.
        lastQuarterMs = -1.0;
        timeMs = nowMs;
    }
}

bool Parser::decodeTime (juce::int64& frameCount)
{
    const auto& format = timecodeFormats[(size_t) formatIndex];
    const auto text = juce::String::formatted ("%02d:%02d:%02d:%02d", hours, minutes, seconds,
                                               std::min (frames, format.nominal - 1));
    return parseTimecode (text, format, frameCount);
}

Status Parser::status (double nowMs) const
{
    Status s;
    s.hasTime = hasTime;
    s.running = hasTime && lastQuarterMs >= 0.0 && nowMs - lastQuarterMs < runningMs;
    // A time of 10 s stored at 1000 ms reads 10.04 s at 1040 ms.
    s.seconds = s.running ? time + (nowMs - timeMs) / 1000.0 : time;
    s.formatIndex = formatIndex;
    if (hasTime)
        s.text = secondsToTimecode (s.seconds, timecodeFormats[(size_t) formatIndex]);
    return s;
}

} // namespace vesk::mtc
