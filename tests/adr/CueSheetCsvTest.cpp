// The semicolon-separated cue sheet and its quoting, read back by Python's csv module.

#include "adr/CueSheet.h"
#include "ExportFixtures.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
/** The rows of a semicolon-separated text as Python's csv reader sees them, fields joined by "|". */
juce::StringArray readWithPython (const juce::String& text)
{
    const auto file = test::scratchFolder().getChildFile ("cue.csv");
    EXPECT_TRUE (file.replaceWithText (text, false, false, "\r\n"));
    juce::String output;
    EXPECT_TRUE (test::runProgram ({ "python3", "-c",
                                     "import csv,sys,json\n"
                                     "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=';'))\n"
                                     "print(json.dumps(['|'.join(r) for r in rows]))",
                                     file.getFullPathName() }, &output)) << output;
    juce::StringArray rows;
    const auto parsed = juce::JSON::parse (output);
    if (auto* array = parsed.getArray())
        for (auto& row : *array)
            rows.add (row.toString());
    return rows;
}

const juce::String header = "Cue;Stato;Personaggio;Scena;Rullo;TC In;TC Out;Durata (s);Take attivo;Valutazione;"
                            "Take totali;Take scartati;Dialogo;Note\n";
} // namespace

TEST (CueSheetCsv, Quoting)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "a\"b\r\nc", "\"a\"\"b  c\"" },
        { "", "\"\"" },
        { "uno;due", "\"uno;due\"" },
        { "\"\"", "\"\"\"\"\"\"" },
        { "riga\nsola\r", "\"riga sola \"" },
        // Formula starts are defused; a sign further in is text as it stands.
        { "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"" },
        { "+39 06", "\"'+39 06\"" },
        { "-2+3", "\"'-2+3\"" },
        { "@SUM(A1)", "\"'@SUM(A1)\"" },
        { "\tcmd", "\"'\tcmd\"" },
        { "a-b=c", "\"a-b=c\"" },
    };
    for (auto& [text, quoted] : cases)
        EXPECT_EQ (csvQuote (text), quoted) << text;
}

TEST (CueSheetCsv, EmptySessionHasTheHeaderOnly)
{
    test::PublishingProject fixture;
    EXPECT_EQ (cueSheetCsv (*fixture.project), header);
}

TEST (CueSheetCsv, OneLinePerCueInListOrder)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;

    auto taken = test::cueAt (7, 10.0, 12.5, "Anna \"la rossa\"", "12");
    taken.reel = "R1";
    taken.dialogue = "Dove vai?\r\nResta qui; subito";
    taken.notes = "respiro";
    taken.status = 9;   // out of range: the last status
    taken.activeTake = 2;
    auto plain = test::cueAt (3, 2.0, 3.0);
    plain.status = -1;
    for (auto& c : { taken, plain })
        p.cues().addCue (c);

    // Takes 1 to 3 of the first cue in list order (later in time), take 2 rated 4, take 3 rejected.
    const auto cueId = p.session().adrCues[1].id;
    auto asset = test::makeAsset ("take", 48000);
    for (int take : { 3, 1, 2 })
    {
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, 10 * 48000, 48000);
        clip.cueId = cueId;
        clip.takeNo = take;
        clip.rating = take == 2 ? 4 : 1;
        clip.rejected = take == 3;
        fieldsOf (p).session.tracks[(size_t) take % 2].clips.push_back (clip);
    }

    const auto text = cueSheetCsv (p);
    EXPECT_TRUE (text.startsWith (header));
    EXPECT_EQ (text.getLastCharacter(), '\n');
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), 3) << "no line break inside a field";

    const auto rows = readWithPython (text);
    ASSERT_EQ (rows.size(), 3);
    EXPECT_TRUE (text.contains ("\n3;Da registrare;\"\";\"\";\"\";00:00:02:00;00:00:03:00;1.00;0;0;0;0;\"\";\"\"\n"))
        << "numbers and time codes bare";
    EXPECT_EQ (rows[1], "3|Da registrare||||00:00:02:00|00:00:03:00|1.00|0|0|0|0||");
    EXPECT_EQ (rows[2], "7|Da rifare|Anna \"la rossa\"|12|R1|00:00:10:00|00:00:12:12|2.50|2|4|3|1|Dove vai?  Resta qui; subito|respiro");
}

TEST (CueSheetCsv, TimeCodeFollowsTheSessionFormatAndStart)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::setSetting (p, &SessionSettings::tcFormat, 4);   // 29.97 drop frame
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);
    p.cues().addCue (test::cueAt (1, 0.0, 61.0, "ANNA"));

    // The separator before the frames would split the field: the drop-frame codes are quoted.
    const auto rows = readWithPython (cueSheetCsv (p));
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[1], "1|Da registrare|ANNA|||01:00:00;00|01:01:01;00|61.00|0|0|0|0||");
}

// A take split or comped into pieces is one take in "Take totali" and "Take scartati".
TEST (CueSheetCsv, ATakeCutIntoPiecesCountsOnce)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto c = test::cueAt (4, 10.0, 12.0, "Anna");
    c.status = CueStatus::Recorded;
    c.activeTake = 1;
    const auto cueId = p.cues().addCue (c);

    // Take 1 (active, rated 3) on track 0, take 2 (rejected) on track 1, both 10 s to 11 s.
    auto asset = test::makeAsset ("take", 48000);
    for (int take : { 1, 2 })
    {
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, 10 * 48000, 48000);
        clip.cueId = cueId;
        clip.takeNo = take;
        clip.rating = take == 1 ? 3 : 0;
        clip.rejected = take == 2;
        clip.muted = take == 2;
        fieldsOf (p).session.tracks[(size_t) take - 1].clips.push_back (clip);
    }
    const auto clipOf = [&] (int take) { return p.session().tracks[(size_t) take - 1].clips.front().id; };

    // Take 1 split in two, take 2 comped over its middle (three pieces).
    ASSERT_NE (p.clips().splitClip (clipOf (1), 10 * 48000 + 24000), 0);
    p.timeEdits().compRange (p.session().tracks[1].id, clipOf (2), 10 * 48000 + 12000, 10 * 48000 + 24000);
    ASSERT_EQ (p.cues().takesForCue (cueId).size(), 5u);

    const auto rows = readWithPython (cueSheetCsv (p));
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ (rows[1], "4|Registrato|Anna|||00:00:10:00|00:00:12:00|2.00|1|3|2|1||");
}
