/*
 * Checks the conversion between frame counts and timecode text in both directions, first with the
 * free functions and a row of the format table, then through a project that adds its own format
 * and start time. Known pairs fix the labels, a sweep over four hours shows that no frame is lost
 * at 29.97 fps, and lists of odd spellings separate what is read from what is refused. A refused
 * text must leave the caller's output variable as it was.
 */
#include "dsp/Timecode.h"
#include "model/Project.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
const TimecodeFormat& row (int i) { return timecodeFormats[(size_t) i]; }
} // namespace

TEST (Timecode, FormatsAndParsesKnownValues)
{
    struct Case { int format; juce::int64 frames; const char* text; };
    // Row 4 is drop-frame: labels ;00 and ;01 are skipped at each minute not divisible by ten.
    // Frame 1800 is therefore 00:01:00;02, and ten minutes hold 10 x 1800 - 9 x 2 = 17982 frames.
    const Case cases[] = {
        { 2, 90000, "01:00:00:00" },
        { 2, 90262, "01:00:10:12" },
        { 0, 86400, "01:00:00:00" },
        { 4, 1799, "00:00:59;29" },
        { 4, 1800, "00:01:00;02" },
        { 4, 17982, "00:10:00;00" },
        { 3, 1800, "00:01:00:00" },
        { 2, 25LL * 3600 * 123, "123:00:00:00" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (formatTimecode (c.frames, row (c.format)), c.text) << c.text;
        juce::int64 frames = -1;
        EXPECT_TRUE (parseTimecode (c.text, row (c.format), frames)) << c.text;
        EXPECT_EQ (frames, c.frames) << c.text;
    }

    EXPECT_EQ (secondsToTimecode (3600.0, row (2)), "01:00:00:00");
    EXPECT_EQ (formatTimecode (-5, row (2)), "00:00:00:00");
    EXPECT_EQ (secondsToTimecode (-1.0, row (4)), "00:00:00;00");
    // a time a rounding error below a frame boundary stays on that frame
    EXPECT_EQ (secondsToTimecode (1001.0 / 30000.0 * 7.0, row (3)), "00:00:00:07");
}

TEST (Timecode, EveryFrameRoundTripsForFourHoursAt2997)
{
    for (int format : { 3, 4 })
    {
        const auto last = (juce::int64) (4 * 3600 * 30);
        juce::int64 failures = 0;
        // Stopping after five failures keeps a systematic error from flooding the log with up to
        // 432001 messages.
        for (juce::int64 f = 0; f <= last && failures < 5; ++f)
        {
            juce::int64 back = -1;
            const auto text = formatTimecode (f, row (format));
            if (! parseTimecode (text, row (format), back) || back != f)
            {
                ++failures;
                ADD_FAILURE() << "format " << format << ": frame " << f << " -> " << text << " -> " << back;
            }
        }
    }
}

TEST (Timecode, DropFrameAcceptsSkippedLabels)
{
    juce::int64 a = 0, b = 0;
    ASSERT_TRUE (parseTimecode ("00:01:00;00", row (4), a));
    ASSERT_TRUE (parseTimecode ("00:00:59;28", row (4), b));
    // The skipped label counts as 60 x 30 + 0 - 2 = 1798, which is also the frame of 00:00:59;28.
    EXPECT_EQ (a, 1798);
    EXPECT_EQ (a, b);
}

TEST (Timecode, RefusalsLeaveTheCountAlone)
{
    // Frame 30 is refused because row 2 has 25 frames per second, and the last text does not fit a
    // 64-bit count.
    const char* refused[] = { "01:00:00", "01:00:00:30", "ab:cd:ef:gh", "00:60:00:00", "00:00:60:00",
                              "-01:00:00:00", "01:-1:00:00", "", "1:2:3:4:5", "01:00:00:0x",
                              "99999999999999999999:00:00:00" };
    for (auto* text : refused)
    {
        juce::int64 frames = 1234;
        EXPECT_FALSE (parseTimecode (text, row (2), frames)) << text;
        EXPECT_EQ (frames, 1234) << text;
    }
}

TEST (Timecode, SeparatorVariantsReadTheSame)
{
    const char* variants[] = { "01:00:00:05", "01;00;00;05", "01.00.00.05", "01,00,00,05", "  1:0:0:5  ",
                               "01::00:00:05", "01:00 : 00:05", "01:00:00;05" };
    for (auto* text : variants)
    {
        juce::int64 frames = -1;
        EXPECT_TRUE (parseTimecode (text, row (2), frames)) << text;
        EXPECT_EQ (frames, 90005) << text;
    }
}

TEST (Timecode, NearestFormat)
{
    struct Case { double fps; int index; };
    // 29.97 picks row 3 rather than the drop-frame row 4, rates outside the table go to its
    // nearest end, and a NaN falls back to row 2.
    const Case cases[] = { { 23.976, 0 }, { 24.0, 1 }, { 25.0, 2 }, { 29.97, 3 }, { 30.0, 5 }, { 50.0, 6 },
                           { 59.94, 7 }, { 60.0, 7 }, { 12.0, 0 }, { 1000.0, 7 }, { std::nan (""), 2 } };
    for (auto c : cases)
        EXPECT_EQ (timecodeFormatForFps (c.fps), c.index) << c.fps;
}

TEST (Timecode, ProjectUsesItsFormatAndStart)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    EXPECT_EQ (p.timecodeFormat().nominal, 25) << "25 fps by default";

    test::setSetting (p, &SessionSettings::tcStart, 3600.0);
    EXPECT_EQ (p.formatTimecode (10.0), "01:00:10:00");
    double seconds = -1.0;
    // The label stands for 3612 + 5 / 25 = 3612.2 s, and subtracting the session start of 3600 s
    // leaves 12.2.
    ASSERT_TRUE (p.parseTimecode ("01:00:12:05", seconds));
    EXPECT_NEAR (seconds, 12.2, 1e-9);
    ASSERT_TRUE (p.parseTimecode ("00:59:59:00", seconds));
    EXPECT_NEAR (seconds, -1.0, 1e-9) << "before the session start";
    seconds = 7.0;
    EXPECT_FALSE (p.parseTimecode ("nonsense", seconds));
    EXPECT_EQ (seconds, 7.0);

    test::setSetting (p, &SessionSettings::tcStart, 0.0);
    test::setSetting (p, &SessionSettings::tcFormat, 0);
    // Row 0 counts 24 labels per second but runs at 24000 / 1001 fps, so one labelled hour lasts
    // 86400 x 1001 / 24000 = 3603.6 s.
    ASSERT_TRUE (p.parseTimecode ("01:00:00:00", seconds));
    EXPECT_NEAR (seconds, 3603.6, 1e-9);

    // An index outside the table is clamped to its first or last row.
    test::setSetting (p, &SessionSettings::tcFormat, -3);
    EXPECT_EQ (&p.timecodeFormat(), &timecodeFormats[0]);
    test::setSetting (p, &SessionSettings::tcFormat, 12);
    EXPECT_EQ (&p.timecodeFormat(), &timecodeFormats[7]);
}
