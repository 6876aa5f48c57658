#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk::surface
{

/** One decoded message of a Mackie Control surface. */
struct Command
{
    enum Kind : int
    {
        none = 0,
        fader = 1,      // value: position 0..1
        vpot = 2,       // value: steps, positive clockwise
        rec = 3,
        solo = 4,
        mute = 5,
        select = 6,
        rew = 7,
        ff = 8,
        stop = 9,
        play = 10,
        record = 11,
        bankDown = 12,
        bankUp = 13
    };

    int kind = none;
    int index = 0;      // channel strip 0..7 for the strip kinds
    float value = 0.0f;

    /** Kinds that act on the track of a channel strip. */
    bool isStrip() const noexcept { return kind >= fader && kind <= select; }
};

/** The command a message means (kind none for anything else): pitch bend on channels
    1..8 moves a fader, controllers 16..23 turn a V-pot, note-ons (any channel, velocity
    above 0) press the strip, transport and bank buttons. */
Command decode (const juce::MidiMessage& message);

/** A fader position as dB: -80 at 0 or below, -18 at 0.5, +12 at 1 and above. */
float faderToDb (float position) noexcept;

} // namespace vesk::surface
