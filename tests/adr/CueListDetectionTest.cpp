/*
 * Checks how adr::parseCueList chooses a reader for a text, and that the choice and the rows stand
 * up to other line ends, byte order marks, empty or binary input and random damage. Fixtures are
 * either read and parsed in one go by test::readCueList, or fetched as text, altered and passed to
 * the parser. The result carries the name of the chosen format beside the rows, so both can be
 * compared. The tests share no state and can run in any order.
 */
#include "CueListFiles.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <random>

using namespace vesk;

TEST (CueListDetection, FixturesChooseTheirReader)
{
    struct Case { const char* file; const char* format; size_t rows; };
    const Case cases[] = {
        { "session_info.txt", adr::proToolsFormatName, 3 },
        { "session_info_bars.txt", adr::proToolsFormatName, 2 },
        { "events.edl", adr::edlFormatName, 3 },
        { "locators.edl", adr::edlFormatName, 4 },
        { "table_semicolon.csv", adr::tableFormatName, 3 },
        { "table_clock.tsv", adr::tableFormatName, 3 },
        { "table_utf16.txt", adr::tableFormatName, 2 },
        { "subtitles.srt", adr::subtitlesFormatName, 3 },
        { "subtitles.vtt", adr::subtitlesFormatName, 3 },
    };
    for (auto& c : cases)
    {
        // Tested first, so that an absent fixture is reported by name and not as a wrong format.
        ASSERT_TRUE (test::cueListFile (c.file).existsAsFile()) << c.file;
        const auto result = test::readCueList (c.file);
        EXPECT_EQ (result.format, c.format) << c.file;
        EXPECT_EQ (result.rows.size(), c.rows) << c.file;
    }
}

TEST (CueListDetection, LineEndsAndByteOrderMarkDoNotChangeTheRows)
{
    for (auto* name : { "session_info.txt", "events.edl", "table_clock.tsv", "subtitles.srt" })
    {
        // Line ends are first brought to "\n", so the variants differ from the reference only in
        // what is added below, however the fixture is stored.
        const auto lf = test::readCueListText (name).replace ("\r\n", "\n");
        const auto reference = adr::parseCueList (lf);
        const juce::String variants[] = { lf.replace ("\n", "\r\n"), juce::String::charToString (0xfeff) + lf,
                                          juce::String::charToString (0xfeff) + lf.replace ("\n", "\r\n") };
        for (auto& text : variants)
        {
            const auto result = adr::parseCueList (text);
            EXPECT_EQ (result.format, reference.format) << name;
            ASSERT_EQ (result.rows.size(), reference.rows.size()) << name;
            for (size_t i = 0; i < result.rows.size(); ++i)
            {
                const auto& a = result.rows[i];
                const auto& b = reference.rows[i];
                EXPECT_TRUE (a.number == b.number && a.character == b.character && a.dialogue == b.dialogue
                             && a.tcIn == b.tcIn && a.tcOut == b.tcOut && a.inPos == b.inPos && a.outPos == b.outPos
                             && a.notes == b.notes && a.name == b.name)
                    << name << " row " << i;
            }
        }
    }
}

TEST (CueListDetection, ArrowsDecideOnlyAfterAClockTime)
{
    // The arrows stand in the notes with plain words before them, so the text must remain a table
    // with both rows.
    const auto table = adr::parseCueList ("Cue;Personaggio;TC In;Note\n"
                                          "1;ANNA;01:00:00:00;entra --> esce\n"
                                          "2;MARCO;01:00:02:00;a --> b\n");
    EXPECT_EQ (table.format, adr::tableFormatName);
    EXPECT_EQ (table.rows.size(), 2u);
    EXPECT_EQ (table.rows[0].notes, "entra --> esce");

    // One line with a clock time before its arrow outweighs the table heading. The table's row is
    // not counted, and 00:00:01,000 becomes 1000 ms.
    const auto subtitles = adr::parseCueList ("Cue;TC In\n1;01:00:00:00\n00:00:01,000 --> 00:00:02,000\nCiao\n");
    EXPECT_EQ (subtitles.format, adr::subtitlesFormatName);
    ASSERT_EQ (subtitles.rows.size(), 1u);
    EXPECT_EQ (subtitles.rows[0].inPos, 1000.0);
    EXPECT_EQ (subtitles.rows[0].outPos, 2000.0);
}

TEST (CueListDetection, EmptyAndBinaryInput)
{
    const auto empty = adr::parseCueList ({});
    EXPECT_TRUE (empty.format.isEmpty());
    EXPECT_TRUE (empty.rows.empty());
    EXPECT_EQ (empty.declaredFormat, -1);

    const auto wav = test::scratchFolder().getChildFile ("guida.wav");
    ASSERT_TRUE (test::writeAudioFile (wav, 48000.0, 2, 48000, test::sine (440.0, 48000.0), 16));
    // Audio data read as text matches no other format and ends up with the table reader, which
    // must find no rows in it.
    const auto binary = adr::parseCueList (wav.loadFileAsString());
    EXPECT_EQ (binary.format, adr::tableFormatName);
    EXPECT_TRUE (binary.rows.empty());
}

// Mutated fixtures: bytes replaced, dropped, doubled and swapped for separators, quotes and
// line breaks. Nothing may crash, and every row kept has a time.
TEST (CueListDetection, MutatedFixturesNeverCrash)
{
    // The output of mt19937 is fixed by the C++ standard, and plain remainders are used in place
    // of library distributions, so the same damaged texts arise on every platform.
    std::mt19937 random (4567);
    const char specials[] = { '\n', '\r', '"', ';', ',', '\t', ':', '|', '*', '<', '>', '[', ']', '-', '0', '9' };
    for (auto* name : { "session_info.txt", "session_info_bars.txt", "events.edl", "locators.edl", "table_semicolon.csv",
                        "table_clock.tsv", "table_utf16.txt", "subtitles.srt", "subtitles.vtt", "table_multiline.csv",
                        "edl_damaged_event.edl", "session_info_quotes.txt", "table_section_rows.csv" })
    {
        const auto original = test::readCueListText (name);
        for (int round = 0; round < 300; ++round)
        {
            auto text = original;
            const int edits = 1 + (int) (random() % 8);
            // Between one and eight edits are made. The test for an empty text protects the
            // remainder below from a division by zero, since dropping characters can use the text
            // up.
            for (int e = 0; e < edits && text.isNotEmpty(); ++e)
            {
                const int at = (int) (random() % (unsigned) text.length());
                // The four cases replace one character with a special one, drop 1 to 20
                // characters, repeat up to 12, or swap the two halves around the chosen place.
                switch (random() % 4)
                {
                    case 0: text = text.substring (0, at) + juce::String::charToString (specials[random() % sizeof (specials)]) + text.substring (at + 1); break;
                    case 1: text = text.substring (0, at) + text.substring (at + 1 + (int) (random() % 20)); break;
                    case 2: text = text.substring (0, at) + text.substring (at, at + 12) + text.substring (at); break;
                    default: text = text.substring (at) + text.substring (0, at); break;
                }
            }
            const auto result = adr::parseCueList (text);
            // A row may give its time as timecode text or as a position from 0 upward. A row with
            // neither should have been left out by the parser.
            for (auto& row : result.rows)
                EXPECT_TRUE (row.tcIn.isNotEmpty() || row.inPos >= 0.0) << name << " round " << round;
        }
    }
}
