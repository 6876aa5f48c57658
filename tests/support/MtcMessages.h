#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vesk::test
{

/** The eight MTC quarter-frame messages (pieces 0..7) of one time code; rateCode 0..3 is
    24, 25, 30 drop-frame and 30 fps. */
inline std::array<juce::MidiMessage, 8> quarterFrames (int hours, int minutes, int seconds, int frames, int rateCode)
{
    const int nibbles[8] = { frames & 15, (frames >> 4) & 15, seconds & 15, (seconds >> 4) & 15,
                             minutes & 15, (minutes >> 4) & 15, hours & 15, ((hours >> 4) & 1) | (rateCode << 1) };
    std::array<juce::MidiMessage, 8> messages;
    for (int piece = 0; piece < 8; ++piece)
        messages[(size_t) piece] = juce::MidiMessage (0xf1, (piece << 4) | nibbles[piece]);
    return messages;
}

/** The MTC full-frame SysEx message of one time code. */
inline juce::MidiMessage fullFrame (int hours, int minutes, int seconds, int frames, int rateCode)
{
    const juce::uint8 bytes[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (juce::uint8) ((rateCode << 5) | hours),
                                  (juce::uint8) minutes, (juce::uint8) seconds, (juce::uint8) frames, 0xf7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

} // namespace vesk::test
