// Cue lists as studios send them: damaged EDL events, section rows above clock times,
// dialogue cells holding line breaks, quotes inside Pro Tools marker comments, and files
// that are no cue list at all.

#include "CueListFiles.h"
#include "support/MediaFiles.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vesk;

TEST (CueListDamagedInput, DamagedEdlEventClosesTheOpenOne)
{
    const auto r = test::readCueList ("edl_damaged_event.edl");
    EXPECT_EQ (r.format, adr::edlFormatName);
    // ASSERT ends the test here if the count is wrong, because the lines below read rows by index.
    ASSERT_EQ (r.rows.size(), 2u);
    EXPECT_EQ (r.rows[0].number, "1");
    EXPECT_EQ (r.rows[0].character, "ANNA");
    EXPECT_EQ (r.rows[0].name, "Cue 1 - ANNA");
    EXPECT_EQ (r.rows[0].dialogue, "Prima battuta");
    // Empty notes, together with the rows numbered 1 and 3, show that nothing of the event between
    // them was added to the first one.
    EXPECT_TRUE (r.rows[0].notes.isEmpty());
    EXPECT_EQ (r.rows[0].tcIn, "01:00:00:00");
    EXPECT_EQ (r.rows[1].number, "3");
    EXPECT_EQ (r.rows[1].character, "PAOLO");
    EXPECT_EQ (r.rows[1].tcIn, "01:00:10:00");
}

TEST (CueListDamagedInput, TimeKindComesFromTheFirstTimedRow)
{
    const auto r = test::readCueList ("table_section_rows.csv");
    // A time base of 1000 means positions in milliseconds: 62040 is 1 min 2.04 s. These rows carry
    // their time as numbers, which is why tcIn must be empty further down.
    EXPECT_EQ (r.timeBase, 1000.0);
    ASSERT_EQ (r.rows.size(), 2u);
    EXPECT_DOUBLE_EQ (r.rows[0].inPos, 62040.0);
    EXPECT_DOUBLE_EQ (r.rows[0].outPos, 64000.0);
    EXPECT_EQ (r.rows[0].dialogue, "Ciao");
    EXPECT_DOUBLE_EQ (r.rows[1].inPos, 65500.0);
    EXPECT_DOUBLE_EQ (r.rows[1].outPos, 67250.0);
    EXPECT_EQ (r.rows[1].dialogue, "Ciao a te");
    for (auto& row : r.rows)
        EXPECT_TRUE (row.tcIn.isEmpty());
}

TEST (CueListDamagedInput, QuotedCellsSpanLines)
{
    const auto r = test::readCueList ("table_multiline.csv");
    ASSERT_EQ (r.rows.size(), 2u);
    EXPECT_EQ (r.rows[0].character, "ANNA");
    EXPECT_EQ (r.rows[0].tcOut, "01:00:04:00");
    // The cell keeps its line break, its comma and its inner quotes. The notes and the second row,
    // checked next, would be displaced if one of these had ended the cell.
    EXPECT_EQ (r.rows[0].dialogue, "Prima riga\nseconda riga, con \"virgola\"");
    EXPECT_EQ (r.rows[0].notes, "respiro");
    EXPECT_EQ (r.rows[1].number, "2");
    EXPECT_EQ (r.rows[1].dialogue, "Breve");

    // a quote that never closes does not swallow the rows after it
    const auto stray = adr::parseCueList ("Cue,TC In,Dialogue\n1,01:00:00:00,\"Dice\n2,01:00:01:00,Due\n3,01:00:02:00,Tre\n");
    ASSERT_EQ (stray.rows.size(), 3u);
    EXPECT_EQ (stray.rows[0].dialogue, "Dice");
    EXPECT_EQ (stray.rows[2].dialogue, "Tre");

    // a quote inside a cell's text does not open a line-spanning cell
    const auto inch = adr::parseCueList ("Cue,TC In,Dialogue,Notes\n1,01:00:00:00,Monitor 12\" acceso,a\n2,01:00:01:00,Due\",b\n");
    // If the quote after 12 opened a cell, that cell would run on to the quote after Due and
    // swallow the second row, leaving one row instead of two.
    ASSERT_EQ (inch.rows.size(), 2u);
    EXPECT_EQ (inch.rows[1].tcIn, "01:00:01:00");
}

TEST (CueListDamagedInput, MarkerCommentsKeepTheirQuotes)
{
    const auto r = test::readCueList ("session_info_quotes.txt");
    ASSERT_EQ (r.rows.size(), 3u);
    EXPECT_EQ (r.rows[0].character, "ANNA");
    EXPECT_EQ (r.rows[0].dialogue, "Dice \"basta");
    // The stray quote stays in the name, yet the character behind it must still be recognised.
    EXPECT_EQ (r.rows[1].name, "\"Cue 2 - MARCO");
    EXPECT_EQ (r.rows[1].character, "MARCO");
    EXPECT_EQ (r.rows[1].notes, "\"piano\" poi \"forte");
    EXPECT_EQ (r.rows[1].scene, "7");
    // -1 stands for no numeric position.
    EXPECT_EQ (r.rows[1].inPos, -1.0);
    EXPECT_EQ (r.rows[2].character, "PAOLO");
    EXPECT_EQ (r.rows[2].scene, "8");
    EXPECT_EQ (r.rows[2].tcIn, "01:00:08:00");
}

// What is not a cue list's file is refused unopened, and a size is found by reading.
TEST (CueListDamagedInput, OnlyRegularFilesOfAtMost64MegabytesAreRead)
{
    const auto folder = test::scratchFolder();
    // Opening a FIFO that has no writer blocks, so a reader that opened it before checking its
    // kind would hang the test.
    test::TestFifo fifo (folder.getChildFile ("cues.csv"));
    ASSERT_TRUE (fifo.made);
    // The file begins as a valid cue list and is then stretched to one byte over the limit, so
    // size is the only ground for refusing it.
    const auto huge = folder.getChildFile ("huge.csv");
    ASSERT_TRUE (huge.replaceWithText (test::readCueListText ("table_multiline.csv")));
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), adr::maxCueListBytes + 1);

    struct Case { const char* name; juce::File file; juce::String error; };
    const Case cases[] = {
        { "FIFO", fifo.file, "Non e' un file normale: " + fifo.file.getFullPathName() },
        { "endless device", juce::File ("/dev/zero"), "Non e' un file normale: /dev/zero" },
        { "over 64 MB", huge, "Questo file e' troppo grande per essere un elenco di cue (oltre 64 MB): non l'ho letto.\n\n"
                                  + huge.getFullPathName() },
        { "missing", folder.getChildFile ("none.csv"), "Impossibile leggere " + folder.getChildFile ("none.csv").getFullPathName() },
    };
    for (auto& c : cases)
    {
        adr::ImportResult result;
        // A leftover value is planted so that the check proves a failed read clears the result,
        // and does not merely leave it alone.
        result.format = "stale";
        EXPECT_EQ (adr::readCueListFile (c.file, result), c.error) << c.name;
        EXPECT_TRUE (result.format.isEmpty() && result.rows.empty()) << c.name;
    }

    // The counterpart to the refusals: the list that was stretched above is read at its normal
    // size, with an empty string as the sign of success.
    adr::ImportResult read;
    EXPECT_EQ (adr::readCueListFile (test::cueListFile ("table_multiline.csv"), read), "");
    EXPECT_EQ (read.rows.size(), test::readCueList ("table_multiline.csv").rows.size());
    EXPECT_EQ (read.rows[0].dialogue, "Prima riga\nseconda riga, con \"virgola\"");
}
