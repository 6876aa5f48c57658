/*
 * Translates raw MIDI messages into surface commands and fader travel into decibels. It keeps no
 * state between messages, and whatever it does not recognise becomes kind none.
 */
#include "engine/surface/Command.h"

#include <algorithm>
#include <cmath>

namespace vesk::surface
{

namespace
{
Command noteCommand (int note)
{
    if (note >= 0 && note < 32)
        return { Command::rec + note / 8, note % 8, 0.0f };

    switch (note)
    {
        case 91: return { Command::rew };
        case 92: return { Command::ff };
        case 93: return { Command::stop };
        case 94: return { Command::play };
        case 95: return { Command::record };
        case 46: return { Command::bankDown };
        case 47: return { Command::bankUp };
        default: return {};
    }
}
} // namespace

Command decode (const juce::MidiMessage& message)
{
    // Channel messages carry two data bytes; anything shorter means nothing.
    if (message.getRawDataSize() < 3)
        return {};

    if (message.isPitchWheel())
    {
        const int channel = message.getChannel();
        if (channel < 1 || channel > 8)
            return {};
        return { Command::fader, channel - 1, (float) message.getPitchWheelValue() / 16383.0f };
    }

    if (message.isController())
    {
        const int controller = message.getControllerNumber();
        if (controller < 16 || controller > 23)
            return {};
        const int v = message.getControllerValue();
        // Values from 64 up turn the other way, with the steps counted from 64: 3 gives +3 and 67
        // gives -3.
        return { Command::vpot, controller - 16, (float) (v < 64 ? v : 64 - v) };
    }

    if (message.isNoteOn())
        return noteCommand (message.getNoteNumber());

    return {};
}

float faderToDb (float position) noexcept
{
    // Written as a negation so that a NaN also ends up at -80.
    if (! (position > 0.0f))
        return -80.0f;

    // -80..+12 dB, skewed so that the middle of the travel is -18 dB.
    static const double skew = std::log (62.0 / 92.0) / std::log (0.5);
    const double p = std::min (1.0, (double) position);
    return (float) (-80.0 + 92.0 * std::pow (p, skew));
}

} // namespace vesk::surface
