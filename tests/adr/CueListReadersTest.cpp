/*
 * Runs whole cue lists through parseCueList and checks the rows and the list-wide fields that come
 * out, for Pro Tools session texts, EDLs and SRT or WebVTT subtitles. Larger samples come from
 * fixture files, while edge cases are built in place as short texts. A row is timed either by
 * timecode strings or by numeric positions, which are read against the result's timeBase. Row
 * counts are asserted before rows are indexed, so that a short result ends the test instead of
 * reading past the vector.
 */
#include "CueListFiles.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Builds a list from single lines joined by a line feed, with none after the last, so the parser
// also has to accept a final line that is not terminated.
adr::ImportResult fromLines (std::initializer_list<const char*> lines)
{
    juce::StringArray text;
    for (auto* l : lines)
        text.add (l);
    return adr::parseCueList (text.joinIntoString ("\n"));
}
} // namespace

TEST (ProToolsSessionInfo, HeaderFieldsAndMarkers)
{
    // The highest frame, 29, comes from the marker at 01:00:09;29, and the semicolons set
    // dropFrameSeen independently of the declared format.
    const auto r = test::readCueList ("session_info.txt");
    EXPECT_EQ (r.timeBase, 48000.0);
    EXPECT_EQ (r.startTimecode, "00:59:58;00");
    EXPECT_EQ (r.declaredFormat, 4);
    EXPECT_EQ (r.maxFrame, 29);
    EXPECT_TRUE (r.dropFrameSeen);
    ASSERT_EQ (r.rows.size(), 3u);   // the blank line ends the listing

    struct Expected { const char* number; const char* character; const char* scene; const char* tcIn; const char* tcOut; const char* dialogue; };
    const Expected expected[] = {
        { "1", "ANNA", "12", "01:00:00;02", "01:00:03;10", "" },
        { "2", "DOTTORE", "", "01:00:05;14", "", "Non lo so ancora." },
        { "3", "Giulia", "13", "01:00:09;29", "01:00:12;00", "" },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& row = r.rows[i];
        const auto& e = expected[i];
        EXPECT_EQ (row.number, e.number) << i;
        EXPECT_EQ (row.character, e.character) << i;
        EXPECT_EQ (row.scene, e.scene) << i;
        EXPECT_EQ (row.tcIn, e.tcIn) << i;
        EXPECT_EQ (row.tcOut, e.tcOut) << i;
        EXPECT_EQ (row.dialogue, e.dialogue) << i;
        // A position of -1 means that the row has none and is timed by its timecode alone; 0 would
        // be a valid position.
        EXPECT_EQ (row.inPos, -1.0) << i;
    }
}

TEST (ProToolsSessionInfo, TimecodeFormatLine)
{
    struct Case { const char* text; int format; };
    // The format is an index from 0 to 7 in order of rate, with 3 and 4 sharing 29.97 as non-drop
    // and drop. "Non-Drop Frame" contains "Drop Frame", so a plain search for the latter would
    // give 4 where 3 is expected. An unsupported rate such as 48 gives -1 and the list is still
    // read.
    const Case cases[] = {
        { "29.97 Drop Frame", 4 }, { "29.97 Non-Drop Frame", 3 }, { "25 Frame", 2 }, { "48 Frame", -1 },
        { "23.976 Frame", 0 }, { "24 Frame", 1 }, { "30 Frame", 5 }, { "50 Frame", 6 }, { "60 Frame", 7 },
    };
    for (auto& c : cases)
    {
        // The heading, column titles and one marker make the smallest listing used here; the check
        // on r.format shows that it was recognised as a Pro Tools text and not as some other list.
        const auto text = juce::String ("TIMECODE FORMAT:\t") + c.text
                          + "\n\nM A R K E R S  L I S T I N G\n#\tLOCATION\tNAME\n1\t01:00:00:00\tA\n";
        const auto r = adr::parseCueList (text);
        EXPECT_EQ (r.format, adr::proToolsFormatName) << c.text;
        EXPECT_EQ (r.declaredFormat, c.format) << c.text;
    }
}

// Markers located in bars and beats have no usable timecode, so tcIn stays empty and the time
// reference supplies a sample position: 220500 at a time base of 44100 is 5 seconds. With no
// timecode read, maxFrame stays -1.
TEST (ProToolsSessionInfo, BarsAndBeatsThroughTimeReference)
{
    const auto r = test::readCueList ("session_info_bars.txt");
    EXPECT_EQ (r.timeBase, 44100.0);
    EXPECT_EQ (r.declaredFormat, 2);
    ASSERT_EQ (r.rows.size(), 2u);
    EXPECT_EQ (r.rows[0].inPos, 0.0);
    EXPECT_TRUE (r.rows[0].tcIn.isEmpty());
    EXPECT_EQ (r.rows[0].number, "5");
    EXPECT_EQ (r.rows[0].character, "MARCO");
    EXPECT_EQ (r.rows[1].inPos, 220500.0);
    EXPECT_EQ (r.rows[1].character, "NONNA");
    EXPECT_EQ (r.rows[1].notes, "sussurrato");
    EXPECT_EQ (r.maxFrame, -1);

    // without SAMPLE RATE the positions count in the session's samples
    const auto noRate = adr::parseCueList (test::readCueListText ("session_info_bars.txt").replace ("SAMPLE RATE:", "RATE:"));
    // Renaming the header line hides the rate from the parser. The time base is then 0, which a
    // caller must test before dividing by it, and both rows are kept.
    EXPECT_EQ (noRate.timeBase, 0.0);
    EXPECT_EQ (noRate.rows.size(), 2u);

    // a listing without the time-reference column loses such markers
    const auto noReference = fromLines ({ "M A R K E R S  L I S T I N G", "#\tLOCATION\tNAME", "1\t1| 1| 000\tA", "2\t01:00:00:00\tB" });
    // Only the marker with a real timecode survives; the bars marker is left out rather than given
    // a made-up time.
    ASSERT_EQ (noReference.rows.size(), 1u);
    EXPECT_EQ (noReference.rows[0].character, "B");
}

TEST (Edl, EventsClipNamesAndComments)
{
    const auto r = test::readCueList ("events.edl");
    EXPECT_EQ (r.declaredFormat, 4);
    ASSERT_EQ (r.rows.size(), 3u);

    EXPECT_EQ (r.rows[0].number, "1");
    EXPECT_EQ (r.rows[0].character, "ANNA");
    EXPECT_EQ (r.rows[0].dialogue, "Dove sei stato?");
    EXPECT_EQ (r.rows[0].tcIn, "01:00:10;00");
    EXPECT_EQ (r.rows[0].tcOut, "01:00:14;00");

    // An event number keeps its leading zeros, so these numbers are compared as strings.
    EXPECT_EQ (r.rows[1].number, "002");
    EXPECT_EQ (r.rows[1].name, "ambiente");
    EXPECT_EQ (r.rows[1].character, "MARCO");
    EXPECT_EQ (r.rows[1].scene, "4");
    EXPECT_EQ (r.rows[1].notes, "fuori campo");
    EXPECT_TRUE (r.rows[1].dialogue.isEmpty());

    EXPECT_EQ (r.rows[2].number, "003");
    EXPECT_EQ (r.rows[2].name, "AX");
    EXPECT_TRUE (r.rows[2].character.isEmpty());

    // a later FCM line decides; notes before the first event attach to nothing
    const auto reset = fromLines ({ "TITLE: X", "FCM: DROP FRAME", "* FROM CLIP NAME: Cue 9 - NESSUNO", "* COMMENT: persa",
                                    "001  AX  V  C  00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00", "FCM: NON-DROP FRAME" });
    // The later non-drop line cancels the drop frame declared at the top, and as it names no rate
    // the result is -1 rather than some non-drop format.
    EXPECT_EQ (reset.declaredFormat, -1);
    ASSERT_EQ (reset.rows.size(), 1u);
    // With the early clip name ignored, the event falls back to "AX", the reel name in its own
    // line.
    EXPECT_EQ (reset.rows[0].name, "AX");
    EXPECT_TRUE (reset.rows[0].dialogue.isEmpty());
}

// A locator is a single point, so tcOut stays empty. The name keeps the full text even when parts
// of it are also split off: "Cue 1 - ANNA" yields number 1 and character ANNA, and "PAOLO -
// respiro" yields PAOLO. A locator without text still makes a row.
TEST (Edl, Locators)
{
    const auto r = test::readCueList ("locators.edl");
    EXPECT_EQ (r.declaredFormat, -1);
    ASSERT_EQ (r.rows.size(), 4u);
    struct Expected { const char* tcIn; const char* number; const char* character; const char* name; const char* notes; };
    const Expected expected[] = {
        { "01:00:01:00", "1", "ANNA", "Cue 1 - ANNA", "" },
        { "01:00:05:12", "", "MARCO", "CHARACTER: MARCO | NOTE: urla", "urla" },
        { "01:00:09:00", "", "PAOLO", "PAOLO - respiro", "" },
        { "01:00:12:00", "", "", "", "" },
    };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (r.rows[i].tcIn, expected[i].tcIn) << i;
        EXPECT_EQ (r.rows[i].number, expected[i].number) << i;
        EXPECT_EQ (r.rows[i].character, expected[i].character) << i;
        EXPECT_EQ (r.rows[i].name, expected[i].name) << i;
        EXPECT_EQ (r.rows[i].notes, expected[i].notes) << i;
        EXPECT_TRUE (r.rows[i].tcOut.isEmpty()) << i;
    }
}

TEST (Subtitles, SrtSpeakersMarkupAndNumbers)
{
    const auto r = test::readCueList ("subtitles.srt");
    // Subtitle times are positions in milliseconds: 1000 to 2500 with this time base is 1 to 2.5
    // seconds.
    EXPECT_EQ (r.timeBase, 1000.0);
    ASSERT_EQ (r.rows.size(), 3u);
    struct Expected { const char* number; const char* character; const char* dialogue; double in, out; };
    const Expected expected[] = {
        { "1", "ANNA", "Ciao", 1000, 2500 },
        { "2", "NONNA", "Si'", 3000, 5000 },
        { "12", "", "Alle 10:30 parto per Roma.", 6000, 7000 },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (r.rows[i].number, expected[i].number) << i;
        EXPECT_EQ (r.rows[i].character, expected[i].character) << i;
        EXPECT_EQ (r.rows[i].dialogue, expected[i].dialogue) << i;
        EXPECT_DOUBLE_EQ (r.rows[i].inPos, expected[i].in) << i;
        EXPECT_DOUBLE_EQ (r.rows[i].outPos, expected[i].out) << i;
    }
    EXPECT_TRUE (r.warnings.isEmpty());
}

TEST (Subtitles, WebVttHeaderIdentifiersAndSettings)
{
    const auto r = test::readCueList ("subtitles.vtt");
    ASSERT_EQ (r.rows.size(), 3u);
    EXPECT_EQ (r.rows[0].number, "1");   // a named identifier gives the running count
    EXPECT_EQ (r.rows[0].dialogue, "Buongiorno");
    EXPECT_DOUBLE_EQ (r.rows[0].outPos, 2000.0);
    EXPECT_EQ (r.rows[1].number, "2");
    EXPECT_EQ (r.rows[1].dialogue, juce::CharPointer_UTF8 ("Chi \xc3\xa8?"));
    EXPECT_EQ (r.rows[2].number, "7");
    EXPECT_EQ (r.rows[2].dialogue, "Nessuno");
    EXPECT_DOUBLE_EQ (r.rows[2].outPos, 6000.0);
    // The warning concerns the list as a whole: the SRT sample has one cue without a speaker out
    // of three and gets no warning.
    ASSERT_EQ (r.warnings.size(), 1);
    EXPECT_EQ (r.warnings[0], "I sottotitoli non indicano il personaggio: i cue restano senza personaggio.");
}

// A speaker is a short label before a colon or in square brackets. Two words pass, four do not,
// and a question mark before the colon rules it out. Angle brackets used as signs stay in the
// text, while real tags, the {\an8} code and a leading dash are removed.
TEST (Subtitles, SpeakerAndMarkupRules)
{
    struct Case { const char* text; const char* character; const char* dialogue; };
    const Case cases[] = {
        { "ANNA: Ciao", "ANNA", "Ciao" },
        { "[NONNA] Si'", "NONNA", "Si'" },
        { "Alle 10:30 parto", "", "Alle 10:30 parto" },
        { "Uno due tre quattro: troppe parole", "", "Uno due tre quattro: troppe parole" },
        { "DON PIETRO: Vieni!", "DON PIETRO", "Vieni!" },
        { "S\xc3\xac? Ecco: no", "", "S\xc3\xac? Ecco: no" },
        { "5 > 3 e 2 < 4", "", "5 > 3 e 2 < 4" },
        { "{\\an8}- <i>Chi</i> va?", "", "Chi va?" },
    };
    for (auto& c : cases)
    {
        // The case text is wrapped in one complete cue, so that format detection and markup
        // removal run as they do for a real file.
        const auto r = adr::parseCueList (juce::String ("1\n00:00:01,000 --> 00:00:02,000\n") + juce::String (juce::CharPointer_UTF8 (c.text)) + "\n");
        ASSERT_EQ (r.rows.size(), 1u) << c.text;
        EXPECT_EQ (r.rows[0].character, juce::String (juce::CharPointer_UTF8 (c.character))) << c.text;
        EXPECT_EQ (r.rows[0].dialogue, juce::String (juce::CharPointer_UTF8 (c.dialogue))) << c.text;
    }

    // more than 64 tags: the rest stays
    juce::String tagged;
    // 70 tags less the 64 that are removed leave the six expected below. This cue also has no
    // number line and uses a dot before the milliseconds.
    for (int i = 0; i < 70; ++i)
        tagged << "<b>";
    const auto r = adr::parseCueList ("00:00:01.000 --> 00:00:02.000\n" + tagged + "x\n");
    ASSERT_EQ (r.rows.size(), 1u);
    EXPECT_EQ (r.rows[0].dialogue, "<b><b><b><b><b><b>x");
}
