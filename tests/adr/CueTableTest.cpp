/*
 * Runs cue tables in several text layouts through the cue list parser and checks the rows that
 * come out. Some tables are files read with test::readCueList, others are strings given straight
 * to adr::parseCueList. Two kinds of result are told apart by timeBase: with 0 the times stay time
 * code text in tcIn and tcOut, with 1000 they are clock times turned into milliseconds in inPos
 * and outPos. The row count is asserted before rows are indexed, so a short result ends the test
 * rather than reading past the vector.
 */
#include "CueListFiles.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST (CueTable, SemicolonTableWithQuotesAndTotals)
{
    const auto r = test::readCueList ("table_semicolon.csv");   // UTF-8 BOM, CRLF
    EXPECT_EQ (r.timeBase, 0.0);
    EXPECT_EQ (r.declaredFormat, -1);
    ASSERT_EQ (r.rows.size(), 3u);   // the total line falls out
    EXPECT_EQ (r.rows[0].number, "1");
    EXPECT_EQ (r.rows[0].character, "ANNA");
    EXPECT_EQ (r.rows[0].tcIn, "01:00:01:00");
    EXPECT_EQ (r.rows[0].tcOut, "01:00:03:12");
    EXPECT_EQ (r.rows[0].dialogue, "Dice \"no\"");   // a doubled quote is one quote
    EXPECT_EQ (r.rows[1].dialogue, "Va bene, arrivo");
    // The text holds the column separator itself, so it must come through the split as one cell.
    EXPECT_EQ (r.rows[2].dialogue, juce::String (juce::CharPointer_UTF8 ("S\xc3\xac; subito")));
    EXPECT_TRUE (r.rows[2].tcOut.isEmpty());
    // At 24 fps frames run from 0 to 23, so a highest frame of 24 rules that rate out.
    EXPECT_EQ (r.maxFrame, 24);
    EXPECT_FALSE (r.dropFrameSeen);
}

TEST (CueTable, Utf16TabTable)
{
    const auto r = test::readCueList ("table_utf16.txt");
    ASSERT_EQ (r.rows.size(), 2u);
    EXPECT_EQ (r.rows[0].number, "1");
    EXPECT_EQ (r.rows[0].tcIn, "10:00:00:00");
    EXPECT_EQ (r.rows[0].tcOut, "10:00:02:00");
    // The bytes are UTF-8 and need CharPointer_UTF8, as juce::String takes a plain char pointer as
    // ASCII.
    EXPECT_EQ (r.rows[0].dialogue, juce::String (juce::CharPointer_UTF8 ("Perch\xc3\xa9 no?")));
    EXPECT_EQ (r.rows[1].dialogue, juce::String (juce::CharPointer_UTF8 ("\xc3\x88 gi\xc3\xa0 tardi")));
}

TEST (CueTable, ClockTimes)
{
    const auto r = test::readCueList ("table_clock.tsv");
    EXPECT_EQ (r.timeBase, 1000.0);
    ASSERT_EQ (r.rows.size(), 3u);
    EXPECT_DOUBLE_EQ (r.rows[0].inPos, 1500.0);
    EXPECT_DOUBLE_EQ (r.rows[0].outPos, 3000.0);
    EXPECT_EQ (r.rows[0].character, "ANNA");
    EXPECT_EQ (r.rows[0].dialogue, "Ciao");
    EXPECT_DOUBLE_EQ (r.rows[1].inPos, 4250.0);
    EXPECT_EQ (r.rows[1].outPos, -1.0);   // an end before the start is dropped
    // One minute and 2.04 seconds: 60000 + 2040 ms.
    EXPECT_DOUBLE_EQ (r.rows[2].inPos, 62040.0);
    for (auto& row : r.rows)
        EXPECT_TRUE (row.tcIn.isEmpty());

    // The decimal point leaves the comma free to split columns: 00:00:01.500 is one cell, 1500 ms.
    const auto commas = adr::parseCueList ("Start Time,End Time,Subtitle Text\n00:00:01.500,00:00:03.000,Ciao\n");
    EXPECT_EQ (commas.timeBase, 1000.0);
    ASSERT_EQ (commas.rows.size(), 1u);
    EXPECT_DOUBLE_EQ (commas.rows[0].inPos, 1500.0);
    EXPECT_DOUBLE_EQ (commas.rows[0].outPos, 3000.0);
    EXPECT_EQ (commas.rows[0].dialogue, "Ciao");
}

TEST (CueTable, HeaderMapping)
{
    struct Case
    {
        const char* text;
        // An empty string here means that the field has to come out empty, not that it goes
        // unchecked.
        const char* number; const char* character; const char* tcIn; const char* tcOut; const char* dialogue;
        const char* scene; const char* notes;
    };
    // In the case with equal counts the header has two tabs and two commas; split at the tabs, "TC
    // In,x,y" is still taken as the in column and "Uno, due" stays whole.
    const Case cases[] = {
        { "Cue;Personaggio;TC In;TC Out;Battuta\n4;ANNA;01:00:00:00;01:00:01:00;Ciao\n",
          "4", "ANNA", "01:00:00:00", "01:00:01:00", "Ciao", "", "" },
        { "N\xc2\xb0;Entrata;Uscita;Testo\n5;01:00:00:00;01:00:01:00;Va\n", "5", "", "01:00:00:00", "01:00:01:00", "Va", "", "" },
        // equal tabs and commas: tab
        { "Cue\tTC In,x,y\tDialogo\n1\t01:00:00:00\tUno, due\n", "1", "", "01:00:00:00", "", "Uno, due", "", "" },
        // a quoted comma stays in its cell
        { "Cue,TC In,Dialogue,Scena\n2,01:00:00:00,\"Si, certo\",7\n", "2", "", "01:00:00:00", "", "Si, certo", "7", "" },
        // a numbered name wins over the number column; a plain name becomes the character
        { "Cue,Start,Name,Note\n9,01:00:00:00,12 - DOTTORE,x\n10,01:00:02:00,MARCO,y\n", "12", "DOTTORE", "01:00:00:00", "", "", "", "x" },
        // no dialogue header: the first free text column, not a number or a dash
        { "TC In;Ref;Segno;Voce;Extra\n01:00:00:00;123;-;Vai via;z\n", "", "", "01:00:00:00", "", "Vai via", "", "" },
        // description stands in for the dialogue
        { "Timecode,Descrizione,Commento\n01:00:00:00,Entra in scena,nota\n", "", "", "01:00:00:00", "", "Entra in scena", "", "nota" },
    };
    for (auto& c : cases)
    {
        const auto r = adr::parseCueList (juce::CharPointer_UTF8 (c.text));
        EXPECT_EQ (r.format, adr::tableFormatName) << c.text;
        ASSERT_FALSE (r.rows.empty()) << c.text;
        const auto& row = r.rows[0];
        EXPECT_EQ (row.number, c.number) << c.text;
        EXPECT_EQ (row.character, c.character) << c.text;
        EXPECT_EQ (row.tcIn, c.tcIn) << c.text;
        EXPECT_EQ (row.tcOut, c.tcOut) << c.text;
        EXPECT_EQ (row.dialogue, c.dialogue) << c.text;
        EXPECT_EQ (row.scene, c.scene) << c.text;
        EXPECT_EQ (row.notes, c.notes) << c.text;
    }

    // Without an in time no row can be placed, yet the text is still recognised as a table.
    const auto noIn = adr::parseCueList ("Cue;Personaggio;Battuta\n1;ANNA;Ciao\n");
    EXPECT_EQ (noIn.format, adr::tableFormatName);
    EXPECT_TRUE (noIn.rows.empty());
}
