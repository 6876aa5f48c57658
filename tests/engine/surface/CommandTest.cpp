// Mackie Control messages decoded into commands, and the fader law.

#include "engine/surface/Command.h"

#include <gtest/gtest.h>

using namespace vesk;
using surface::Command;

// Runs each message through `surface::decode` and compares all three fields, so a refused message
// must also come back with index and value 0.
TEST (SurfaceCommand, DecodesTheControllerMessages)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        int kind, index;
        float value;
    };
    // Strips count from 0. A fader's strip is its channel less one, a V-pot's is the controller
    // less 16 on whatever channel, and a strip button's is the note's place in its group of eight:
    // note 15 is solo, 15 - 8 = 7. In a V-pot value, 64 is the direction bit and the low bits are
    // the steps, so 66 gives -2 and 64 gives 0. Velocity 1 is already a press, velocity 0 a
    // release. The two messages cut short must be refused, not read past their end.
    const Case cases[] = {
        { "pitch bend ch 3 top", juce::MidiMessage::pitchWheel (3, 16383), Command::fader, 2, 1.0f },
        { "pitch bend ch 1 bottom", juce::MidiMessage::pitchWheel (1, 0), Command::fader, 0, 0.0f },
        { "pitch bend ch 8 middle", juce::MidiMessage::pitchWheel (8, 8192), Command::fader, 7, 8192.0f / 16383.0f },
        { "pitch bend ch 9 (master)", juce::MidiMessage::pitchWheel (9, 16383), Command::none, 0, 0.0f },
        { "CC 18 value 3", juce::MidiMessage::controllerEvent (1, 18, 3), Command::vpot, 2, 3.0f },
        { "CC 18 value 66", juce::MidiMessage::controllerEvent (1, 18, 66), Command::vpot, 2, -2.0f },
        { "CC 23 on channel 16", juce::MidiMessage::controllerEvent (16, 23, 1), Command::vpot, 7, 1.0f },
        { "CC 16 value 0", juce::MidiMessage::controllerEvent (1, 16, 0), Command::vpot, 0, 0.0f },
        { "CC 16 value 64", juce::MidiMessage::controllerEvent (1, 16, 64), Command::vpot, 0, 0.0f },
        { "CC 24", juce::MidiMessage::controllerEvent (1, 24, 3), Command::none, 0, 0.0f },
        { "note 0 rec 1", juce::MidiMessage::noteOn (1, 0, (juce::uint8) 127), Command::rec, 0, 0.0f },
        { "note 15 solo 8", juce::MidiMessage::noteOn (1, 15, (juce::uint8) 127), Command::solo, 7, 0.0f },
        { "note 16 mute 1 on channel 5", juce::MidiMessage::noteOn (5, 16, (juce::uint8) 1), Command::mute, 0, 0.0f },
        { "note 31 select 8", juce::MidiMessage::noteOn (1, 31, (juce::uint8) 127), Command::select, 7, 0.0f },
        { "note 91 rew", juce::MidiMessage::noteOn (1, 91, (juce::uint8) 127), Command::rew, 0, 0.0f },
        { "note 92 ff", juce::MidiMessage::noteOn (1, 92, (juce::uint8) 127), Command::ff, 0, 0.0f },
        { "note 93 stop", juce::MidiMessage::noteOn (1, 93, (juce::uint8) 127), Command::stop, 0, 0.0f },
        { "note 94 play", juce::MidiMessage::noteOn (1, 94, (juce::uint8) 127), Command::play, 0, 0.0f },
        { "note 95 record", juce::MidiMessage::noteOn (1, 95, (juce::uint8) 127), Command::record, 0, 0.0f },
        { "note 46 bank down", juce::MidiMessage::noteOn (1, 46, (juce::uint8) 127), Command::bankDown, 0, 0.0f },
        { "note 47 bank up", juce::MidiMessage::noteOn (1, 47, (juce::uint8) 127), Command::bankUp, 0, 0.0f },
        { "note 32", juce::MidiMessage::noteOn (1, 32, (juce::uint8) 127), Command::none, 0, 0.0f },
        { "note 90", juce::MidiMessage::noteOn (1, 90, (juce::uint8) 127), Command::none, 0, 0.0f },
        { "note-on velocity 0 (release)", juce::MidiMessage (0x90, 16, 0), Command::none, 0, 0.0f },
        { "note-off", juce::MidiMessage::noteOff (1, 16), Command::none, 0, 0.0f },
        { "a pitch bend without its data", juce::MidiMessage (0xe2, 0x7f), Command::none, 0, 0.0f },
        { "a note-on without its velocity", juce::MidiMessage (0x90, 16), Command::none, 0, 0.0f },
        { "SysEx", juce::MidiMessage::createSysExMessage ("\x10\x20", 2), Command::none, 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto command = surface::decode (c.message);
        EXPECT_EQ (command.kind, c.kind) << c.name;
        EXPECT_EQ (command.index, c.index) << c.name;
        // The middle fader value is 8192 / 16383, just above one half, because the range is
        // divided by its top value to make the top exactly 1.
        EXPECT_FLOAT_EQ (command.value, c.value) << c.name;
    }
}

TEST (SurfaceCommand, FaderLawPutsMinusEighteenAtTheMiddle)
{
    struct Case
    {
        float position, db;
    };
    // Positions outside 0 to 1 are held at the ends: -0.5 gives -80 dB like 0, and 2 gives 12 dB
    // like 1.
    const Case cases[] = { { 0.0f, -80.0f }, { -0.5f, -80.0f }, { 0.5f, -18.0f }, { 1.0f, 12.0f }, { 2.0f, 12.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (surface::faderToDb (c.position), c.db, 1.0e-4) << "position " << c.position;

    // Monotonic over the travel.
    float previous = surface::faderToDb (0.0f);
    // Starts at 1 because `previous` already holds the value at position 0, and ends at 1000, the
    // full travel of 1.0.
    for (int i = 1; i <= 1000; ++i)
    {
        const float db = surface::faderToDb ((float) i / 1000.0f);
        // Strictly greater, so a flat stretch fails as well as a drop: each thousandth of the
        // travel must change the level. The assert ends the test at the first bad step, since the
        // later ones would only repeat it.
        ASSERT_GT (db, previous) << "at " << i;
        previous = db;
    }
}
