// MIDI time code decoding with explicit clock times: quarter-frame sequences, full frames,
// broken sequences, refused codes, and the status between and after quarter frames.

#include "dsp/Timecode.h"
#include "engine/mtc/Parser.h"
#include "support/MtcMessages.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Feeds the messages 10 ms apart from startMs; returns the time of the last one.
template <typename Messages>
double feedAll (mtc::Parser& parser, const Messages& messages, double startMs)
{
    // `now` always holds the time of the next message, one step past the one just fed, so the
    // return takes 10 ms off again. Eight quarter frames from 1000 go out at 1000 to 1070, and the
    // result is 1070.
    double now = startMs;
    for (const auto& m : messages)
    {
        parser.feed (m, now);
        now += 10.0;
    }
    return now - 10.0;
}

// Builds a new sequence from the eight pieces in the given order. An index may be left out,
// swapped or repeated, which is how the broken sequences below are made.
std::vector<juce::MidiMessage> pieces (const std::array<juce::MidiMessage, 8>& all, std::initializer_list<int> order)
{
    std::vector<juce::MidiMessage> chosen;
    for (int p : order)
        chosen.push_back (all[(size_t) p]);
    return chosen;
}
} // namespace

TEST (MtcParser, QuarterFramesAndFullFramesDecodeInEveryRate)
{
    struct Case
    {
        const char* name;
        // `rate` is the two-bit code carried in the messages: 0 is 24 fps, 1 is 25, 2 is 30 drop
        // frame and 3 is 30.
        int h, m, s, f, rate;
        bool quarter;
        double seconds;
        int row;
        const char* text;
    };
    // A quarter-frame code takes eight messages, two frames of time, to arrive, so the decoded
    // time is the named frame plus two: 17:59:58:28 at 30 fps carries to 17:59:59:00. In drop
    // frame the numbers 00 and 01 are skipped at minute 1, so 00:01:00;02 is frame 1800 and the
    // result is frame 1802. Full frames get nothing added.
    const Case cases[] = {
        { "25 fps, two frames added", 1, 0, 10, 0, 1, true, 3610.08, 2, "01:00:10:02" },
        { "25 fps full frame", 1, 0, 10, 0, 1, false, 3610.0, 2, "01:00:10:00" },
        { "30 fps across a minute", 17, 59, 58, 28, 3, true, 64799.0, 5, "17:59:59:00" },
        { "30 fps drop frame", 0, 1, 0, 2, 2, true, 1802.0 / (30000.0 / 1001.0), 4, "00:01:00;04" },
        { "24 fps", 10, 20, 30, 12, 0, true, (37230.0 * 24 + 14) / 24.0, 1, "10:20:30:14" },
        { "frames past the rate read as the last frame", 0, 0, 0, 29, 1, false, 24.0 / 25.0, 2, "00:00:00:24" },
        { "hour 23 full frame at 30 fps", 23, 59, 59, 29, 3, false, (86399.0 * 30 + 29) / 30.0, 5, "23:59:59:29" },
    };

    for (const auto& c : cases)
    {
        mtc::Parser parser;
        double last = 1000.0;
        if (c.quarter)
            last = feedAll (parser, test::quarterFrames (c.h, c.m, c.s, c.f, c.rate), 1000.0);
        else
            parser.feed (test::fullFrame (c.h, c.m, c.s, c.f, c.rate), last);

        // Asked at the time of the last message itself, so no clock time is added and the decoded
        // value can be compared to 1e-9.
        const auto status = parser.status (last);
        EXPECT_TRUE (status.hasTime) << c.name;
        EXPECT_NEAR (status.seconds, c.seconds, 1.0e-9) << c.name;
        EXPECT_EQ (status.running, c.quarter) << c.name << ": only quarter frames run";
        EXPECT_EQ (status.formatIndex, c.row) << c.name;
        EXPECT_EQ (status.text, c.text) << c.name;
    }
}

TEST (MtcParser, BrokenSequencesAndRefusedCodesGiveNoNewTime)
{
    // The two codes lie an hour apart, so a code taken by mistake shows up as a jump that
    // extrapolation can't explain.
    const auto first = test::quarterFrames (1, 0, 0, 0, 1);
    const auto second = test::quarterFrames (2, 0, 0, 0, 1);

    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> messages;
    };
    // The cases with 60 are complete and in order, so only the range of the value can refuse them.
    // The short full frame lacks its frame byte, and the other SysEx differs from a full frame in
    // its fifth byte, 02 instead of 01.
    std::vector<Case> cases = {
        { "a piece missing", pieces (second, { 0, 1, 2, 3, 5, 6, 7 }) },
        { "a piece out of order", pieces (second, { 0, 1, 3, 2, 4, 5, 6, 7 }) },
        { "a sequence joined in the middle", pieces (second, { 3, 4, 5, 6, 7 }) },
        { "code running backwards", pieces (second, { 7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0 }) },
        { "minutes 60", pieces (test::quarterFrames (1, 60, 0, 0, 1), { 0, 1, 2, 3, 4, 5, 6, 7 }) },
        { "seconds 60", pieces (test::quarterFrames (1, 0, 60, 0, 1), { 0, 1, 2, 3, 4, 5, 6, 7 }) },
        { "full frame with minutes 60", { test::fullFrame (2, 60, 0, 0, 1) } },
        { "a quarter frame without its data byte", { juce::MidiMessage (juce::uint8 (0xf1)), } },
        { "a full frame cut short", { juce::MidiMessage ("\xf0\x7f\x7f\x01\x01\x22\x00\x00\xf7", 9) } },
        { "another SysEx", { juce::MidiMessage ("\xf0\x7f\x7f\x01\x02\x22\x00\x00\x00\xf7", 10) } },
        { "notes and clock", { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::midiClock() } },
    };

    for (const auto& c : cases)
    {
        mtc::Parser parser;
        // Each case starts from a parser that already has a time, 3600.08 decoded at 1070 ms,
        // because the test is about keeping the old time rather than having none.
        double now = feedAll (parser, first, 1000.0);
        ASSERT_NEAR (parser.status (now).seconds, 3600.08, 1.0e-9);

        now = feedAll (parser, c.messages, now + 10.0);
        const auto status = parser.status (now);
        EXPECT_TRUE (status.hasTime) << c.name;
        // Only the running clock moves the old time on; no new time was decoded.
        const double extrapolated = 3600.08 + (status.running ? (now - 1070.0) / 1000.0 : 0.0);
        // With a piece missing, the seven messages end at 1140 ms: 3600.15 is expected if the
        // status still runs, 3600.08 if it has frozen.
        EXPECT_NEAR (status.seconds, extrapolated, 1.0e-9) << c.name;
    }

    // After a gap, decoding starts again at the next piece 0.
    mtc::Parser parser;
    double now = feedAll (parser, pieces (second, { 0, 1, 2, 3, 5, 6, 7 }), 1000.0);
    // This parser has no earlier time to fall back on, so the pieces on both sides of the gap must
    // not be joined into a code.
    EXPECT_FALSE (parser.status (now).hasTime);
    now = feedAll (parser, second, now + 10.0);
    EXPECT_NEAR (parser.status (now).seconds, 7200.08, 1.0e-9);
}

TEST (MtcParser, StatusRunsOnWithTheClockAndFreezesWhenTheCodeStops)
{
    mtc::Parser parser;
    EXPECT_FALSE (parser.status (0.0).hasTime);
    EXPECT_TRUE (parser.status (0.0).text.isEmpty());

    const double last = feedAll (parser, test::quarterFrames (1, 0, 10, 0, 1), 1000.0);

    // 100 ms after the decoded 3610.08 is 3610.18, or 4.5 frames into the second at 25 fps. The
    // text drops the half frame and shows 04.
    auto s = parser.status (last + 100.0);
    EXPECT_TRUE (s.running);
    EXPECT_NEAR (s.seconds, 3610.18, 1.0e-9) << "extrapolated by the clock";
    EXPECT_EQ (s.text, "01:00:10:04");

    s = parser.status (last + 149.0);
    EXPECT_TRUE (s.running);

    // The limit itself already counts as stopped, while 149 ms still runs. The time falls back to
    // the last decoded one and doesn't keep the extrapolated 150 ms.
    s = parser.status (last + 150.0);
    EXPECT_FALSE (s.running) << "150 ms without a quarter frame";
    EXPECT_NEAR (s.seconds, 3610.08, 1.0e-9) << "frozen at the last decoded time";
    EXPECT_TRUE (s.hasTime);

    // A full frame freezes the code at once, even right after quarter frames.
    parser.feed (test::fullFrame (1, 0, 20, 0, 1), last + 10.0);
    // Only 20 ms have passed since the last quarter frame, so the timeout can't be what stops it.
    // The time is exactly the full frame's, without two added frames or the 10 ms since it came.
    s = parser.status (last + 20.0);
    EXPECT_FALSE (s.running);
    EXPECT_NEAR (s.seconds, 3620.0, 1.0e-9);
}

TEST (MtcParser, HostileBytesNeverCrashOrGiveImpossibleTimes)
{
    // A fixed seed gives the same bytes on each run, and one parser takes them all, so leftovers
    // of one message meet the next.
    juce::Random random (93);
    mtc::Parser parser;
    double now = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        juce::uint8 bytes[12];
        const int size = 1 + random.nextInt (12);
        for (int b = 0; b < size; ++b)
            bytes[b] = (juce::uint8) random.nextInt (256);
        // Bias towards the two message types the parser reads.
        if (i % 3 == 0)
            bytes[0] = 0xf1;
        else if (i % 3 == 1 && size >= 5)
        {
            // Needs at least five bytes, as byte 4 is the last one set. Byte 2 stays random, as
            // does everything after the header.
            bytes[0] = 0xf0; bytes[1] = 0x7f; bytes[3] = 0x01; bytes[4] = 0x01;
        }
        parser.feed (juce::MidiMessage (bytes, size), now);
        now += 1.0;

        const auto s = parser.status (now);
        if (s.hasTime)
        {
            ASSERT_GE (s.seconds, 0.0);
            // Five bits hold hours up to 31, so a code stays below 32 hours. The extra minute
            // leaves room for the two added frames and the clock's extrapolation.
            ASSERT_LT (s.seconds, 32.0 * 3600.0 + 60.0) << "hours are five bits";
            ASSERT_GE (s.formatIndex, 0);
            ASSERT_LT (s.formatIndex, (int) timecodeFormats.size());
        }
    }
}
