/*
 * Checks the small text functions under the cue list import one at a time, without fixture files.
 * Most tests walk a table of inputs and expected results, and pass the failing input along as the
 * message so that a broken row can be found. The functions return their answer directly or fill
 * strings, a row or a flag handed in by the caller, so the loops create fresh output objects for
 * each case.
 */
#include "adr/CueListImport.h"

#include <gtest/gtest.h>

using namespace vesk;

// A declared format wins over what the frames say: declared 3 with frame 59 still gives 3.
// Otherwise the current format stays if it can hold the highest frame seen, and is replaced if it
// can't: with current 2 (25 fps), frame 29 leads to 4 with drop frame and to 5 without.
TEST (CueListHelpers, SuggestedFormat)
{
    // In declared and maxFrame, -1 means that the list gave no information; with both missing the
    // current format is returned. The last two rows pin the range of the result: current -4 ends
    // as 0 and 12 as 7.
    struct Case { int declared; int maxFrame; bool drop; int current; int expected; };
    const Case cases[] = {
        { -1, 29, true, 2, 4 },  { -1, 29, false, 2, 5 }, { -1, 49, false, 2, 6 }, { -1, 59, false, 2, 7 },
        { -1, 49, true, 2, 6 },  { -1, 59, true, 2, 7 },  { -1, -1, false, 2, 2 }, { -1, 24, false, 2, 2 },
        { -1, 29, false, 5, 5 }, { -1, 29, true, 5, 5 },  { 3, 59, true, 2, 3 },   { -1, 24, false, 0, 2 },
        { -1, 10, false, -4, 0 }, { -1, 29, false, 12, 7 },
    };
    for (auto& c : cases)
    {
        adr::ImportResult r;
        r.declaredFormat = c.declared;
        r.maxFrame = c.maxFrame;
        r.dropFrameSeen = c.drop;
        EXPECT_EQ (r.suggestedFormat (c.current), c.expected)
            << "declared " << c.declared << " max " << c.maxFrame << " drop " << c.drop << " current " << c.current;
    }
}

// A number counts only with a separator and a name after it, so "12 DOTTORE" and "12 -" are
// refused and both output strings stay empty.
TEST (CueListHelpers, NumberedNames)
{
    struct Case { const char* name; bool ok; const char* number; const char* rest; };
    const Case cases[] = {
        { "Cue #12 - ANNA", true, "12", "ANNA" }, { "12) DOTTORE", true, "12", "DOTTORE" },
        { "cue 7: NONNA", true, "7", "NONNA" },   { "3_MARCO", true, "3", "MARCO" },
        { "4 \xe2\x80\x93 LUCA", true, "4", "LUCA" },
        { "12 DOTTORE", false, "", "" },          { "12 -", false, "", "" },
        { "ANNA", false, "", "" },                { "", false, "", "" },
    };
    for (auto& c : cases)
    {
        juce::String number, rest;
        // The explicit UTF-8 wrapper is needed for the row with the en dash, as a plain char
        // pointer is taken by juce::String as ASCII.
        EXPECT_EQ (adr::splitNumberedName (juce::CharPointer_UTF8 (c.name), number, rest), c.ok) << c.name;
        EXPECT_EQ (number, c.number) << c.name;
        EXPECT_EQ (rest, c.rest) << c.name;
    }
}

// Text without a known key becomes the dialogue as a whole, colon included, as in "Ore 10:
// partenza". Once a key has been recognised, a loose piece is dropped: "NOTE: x | plain" fills the
// notes and leaves the dialogue empty.
TEST (CueListHelpers, CommentFields)
{
    struct Case { const char* comment; const char* character; const char* scene; const char* tcOut; const char* dialogue; const char* notes; };
    const Case cases[] = {
        { "CHARACTER: ANNA | SCENE: 4 | OUT: 01:00:02:00", "ANNA", "4", "01:00:02:00", "", "" },
        { "Parla piano", "", "", "", "Parla piano", "" },
        { "NOTE: x | plain", "", "", "", "", "x" },
        { "Personaggio: MARCO | Battuta: Vieni qui", "MARCO", "", "", "Vieni qui", "" },
        { "ABCDEFGHIJKLMNO: value", "", "", "", "ABCDEFGHIJKLMNO: value", "" },   // a key of 15 letters is no key
        { "Ore 10: partenza", "", "", "", "Ore 10: partenza", "" },
        { "  ", "", "", "", "", "" },
    };
    for (auto& c : cases)
    {
        adr::ImportRow row;
        adr::parseCommentFields (c.comment, row);
        EXPECT_EQ (row.character, c.character) << c.comment;
        EXPECT_EQ (row.scene, c.scene) << c.comment;
        EXPECT_EQ (row.tcOut, c.tcOut) << c.comment;
        EXPECT_EQ (row.dialogue, c.dialogue) << c.comment;
        EXPECT_EQ (row.notes, c.notes) << c.comment;
    }
}

// The tests for timecode and clock time overlap: " 00:00:05.000 " passes both, so a caller has to
// decide which to ask first. frameField does not judge the range, and returns 60 for "00:00:00:60"
// although that is no timecode.
TEST (CueListHelpers, TimeTests)
{
    struct Case { const char* text; bool timecode; bool clock; double seconds; int frames; };
    const Case cases[] = {
        { "00:00:01,500", false, true, 1.5, 500 },
        { "01:00:00:00", true, false, -1.0, 0 },
        { "12.50", false, false, -1.0, -1 },
        { "01:02.250", false, true, 62.25, -1 },
        { "1:00:00;29", true, false, -1.0, 29 },
        { "00:60:00:00", false, false, -1.0, 0 },
        { "00:00:00:60", false, false, -1.0, 60 },
        { "100:00:00:00", true, false, -1.0, 0 },
        { " 00:00:05.000 ", true, true, 5.0, 0 },
        { "01:00:00:00:00", false, false, -1.0, -1 },
        { "a:00:00:00", false, false, -1.0, -1 },
        { "", false, false, -1.0, -1 },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (adr::looksLikeTimecode (c.text), c.timecode) << c.text;
        EXPECT_EQ (adr::looksLikeClockTime (c.text), c.clock) << c.text;
        // For text that is no clock time, the seconds in the table are filler and are not
        // compared.
        if (c.clock)
            EXPECT_DOUBLE_EQ (adr::parseClockTime (c.text), c.seconds) << c.text;
        EXPECT_EQ (adr::frameField (c.text), c.frames) << c.text;
    }

    // The colon case runs first, while the flag still has its initial false; the semicolon must
    // then turn it on.
    bool drop = false;
    EXPECT_EQ (adr::frameField ("01:00:00:10", &drop), 10);
    EXPECT_FALSE (drop);
    EXPECT_EQ (adr::frameField ("01:00:00;10", &drop), 10);
    EXPECT_TRUE (drop);
    // 1 x 3600 + 2 x 60 + 3.5 gives 3723.5. A bare number without a colon is refused with -1.
    EXPECT_EQ (adr::parseClockTime ("1:02:03.5"), 3723.5);
    EXPECT_EQ (adr::parseClockTime ("12"), -1.0);
}

TEST (CueListHelpers, LinesCellsAndKeys)
{
    // CR LF counts as one break and a lone CR as another. A final line break leaves an empty last
    // entry, while empty text gives no entries at all.
    EXPECT_EQ (adr::splitLines ("a\r\nb\rc\n\nd\n"), juce::StringArray ({ "a", "b", "c", "", "d", "" }));
    EXPECT_TRUE (adr::splitLines ({}).isEmpty());

    // Blanks around a cell are trimmed, a separator inside quotes belongs to the cell, and a
    // doubled quote stands for one. Unlike splitLines, empty input still gives one empty cell.
    EXPECT_EQ (adr::splitDelimited (" a , \"b, c\" ,d", ','), juce::StringArray ({ "a", "b, c", "d" }));
    EXPECT_EQ (adr::splitDelimited ("\"Dice \"\"no\"\"\";x", ';'), juce::StringArray ({ "Dice \"no\"", "x" }));
    EXPECT_EQ (adr::splitDelimited ("\"\";x", ';'), juce::StringArray ({ "", "x" }));
    EXPECT_EQ (adr::splitDelimited ("", ';'), juce::StringArray ({ "" }));

    // The degree sign and the blanks go, but '#' stays, so it can still tell column titles apart.
    EXPECT_EQ (adr::normaliseKey (juce::CharPointer_UTF8 ("N\xc2\xb0 Cue #")), "ncue#");
    EXPECT_EQ (adr::normaliseKey ("TC In"), "tcin");

    // "SC" is a scene but "Sceneggiatura" gives the empty string, so a word that merely begins
    // like a known title must not match.
    struct Case { const char* word; const char* column; };
    const Case cases[] = { { "Personaggio", "character" }, { "SC", "scene" }, { "Rullino", "reel" }, { "Battuta", "dialogue" },
                           { "Commento", "notes" },        { "Uscita", "out" }, { "TC In", "in" },    { "N", "number" },
                           { "Sceneggiatura", "" } };
    for (auto& c : cases)
        EXPECT_EQ (adr::canonicalColumn (c.word), c.column) << c.word;
}
