/*
 * Checks the HTML cue sheet built from a session, both as raw text and as a parser sees it. A test
 * fills a project, calls cueSheetHtml, has an external Python script turn the page into JSON, and
 * compares table rows flattened to strings joined by "|". Raw text is used where parsing would
 * hide the point, such as escaping and the exact page head. Table 0 is the summary and the
 * character sections follow it, an order on which the indexes below rely.
 */
#include "adr/CueSheet.h"
#include "ExportFixtures.h"
#include "support/MediaFiles.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
/** The page as Python's HTML parser reads it (see readCueSheet.py). */
juce::var readWithPython (const juce::String& page)
{
    // The text is written as UTF-8 without a byte order mark, matching the charset that the page
    // declares.
    const auto file = test::scratchFolder().getChildFile ("foglio.html");
    EXPECT_TRUE (file.replaceWithText (page, false, false, "\r\n"));
    juce::String output;
    EXPECT_TRUE (test::runProgram ({ "python3", QUILLORY_CUE_SHEET_READER, file.getFullPathName() }, &output)) << output;
    auto parsed = juce::JSON::parse (output);
    // These are EXPECT checks because the fatal ASSERT macros return without a value and can't be
    // used in a function that returns one. A failure is recorded and the caller goes on with
    // whatever was parsed.
    EXPECT_TRUE (parsed.isObject()) << output;
    EXPECT_EQ (parsed["problems"].size(), 0) << juce::JSON::toString (parsed["problems"]);
    return parsed;
}

/** One field ("text" or "class") of every cell of a table row, joined by "|"; "-" stands
    for a cell without a class. */
juce::String cellsOf (const juce::var& row, const char* field)
{
    // The row must be a JSON array, since getArray() gives null for anything else. A cell without
    // a class has no string in that field and shows as "-", which keeps it distinct from an empty
    // text.
    juce::StringArray values;
    for (auto& c : *row.getArray())
        values.add (c[field].isString() ? c[field].toString() : "-");
    return values.joinIntoString ("|");
}

juce::String rowText (const juce::var& row)
{
    return cellsOf (row, "text");
}

juce::String rowClasses (const juce::var& row)
{
    return cellsOf (row, "class");
}

/** The meta line without its date and time, which must be now's. */
juce::String metaWithoutDate (const juce::var& page)
{
    // The date is whatever follows the last middle dot, so it must stay the final item of the meta
    // line; the rest is returned for an exact comparison.
    const auto meta = page["meta"].toString();
    const auto date = meta.fromLastOccurrenceOf (juce::CharPointer_UTF8 (" \xc2\xb7 "), false, false);
    const auto now = juce::Time::getCurrentTime();
    // The page was built before the clock is read here, so the minute may have turned in between.
    // The minute before is therefore accepted too.
    const auto before = (now - juce::RelativeTime::minutes (1)).formatted ("%d/%m/%Y %H:%M");
    EXPECT_TRUE (date == now.formatted ("%d/%m/%Y %H:%M") || date == before) << date;
    return meta.upToLastOccurrenceOf (juce::CharPointer_UTF8 (" \xc2\xb7 "), false, false);
}

// Compared character by character with the start of the page, so a change to the style sheet or to
// the head markup has to be repeated here. The title is part of it twice, which ties it to the
// title "Foglio cue - ZEV". It stops inside the meta line, before the text that varies with
// session and time.
const char* const pageHead =
    "<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\"><title>Foglio cue - ZEV</title><style>body{font-family:"
    "-apple-system,Helvetica,Arial,sans-serif;color:#111;margin:24px}h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;"
    "margin:26px 0 6px;border-bottom:2px solid #333;padding-bottom:3px}.meta{color:#555;font-size:12px;margin-bottom:14px}"
    "table{border-collapse:collapse;width:100%;font-size:12px}th,td{border:1px solid #bbb;padding:5px 7px;vertical-align:"
    "top;text-align:left}th{background:#eee}td.n,td.tc{white-space:nowrap;font-variant-numeric:tabular-nums}.line{font-"
    "size:15px;line-height:1.35}.st0{color:#555}.st1{color:#0a6}.st2{color:#06c;font-weight:600}.st3{color:#c30;font-"
    "weight:600}.char{page-break-before:always}.char:first-of-type{page-break-before:auto}@media print{body{margin:10mm}a{"
    "color:inherit}}</style></head><body><h1>Foglio cue - ZEV</h1><div class=\"meta\">";

// Column titles in the form that rowText returns. Their order also fixes the positions used
// elsewhere, for example cell 7 of the summary for the status.
const char* const summaryHeader = "N|Entrata|Uscita|Durata|Personaggio|Scena|Bobina|Stato|Take";
const char* const sectionHeader = "N|Entrata|Uscita|Battuta|Note|Stato";
} // namespace

// Quotes are escaped along with the angle brackets and the ampersand, while the apostrophe stays
// as it is. A line feed becomes a br tag, also at the end of the text.
TEST (CueSheet, Escaping)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        { "", "" },
        { "ANNA", "ANNA" },
        { "a & b", "a &amp; b" },
        { "<b>\"x\"</b>", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;" },
        { "&lt;", "&amp;lt;" },            // '&' first, so entities already there stay visible text
        { "uno\ndue\n", "uno<br>due<br>" },
        { "l'altro", "l'altro" },
    };
    for (auto& c : cases)
        EXPECT_EQ (escapeHtml (c.in), c.out) << c.in;
}

// Without cues the page is still complete: a placeholder for the session name, four zero counts, a
// summary table with only its header row, and no character section.
TEST (CueSheet, EmptyUnsavedSession)
{
    test::PublishingProject fixture;
    const auto page = cueSheetHtml (*fixture.project, "Foglio cue - ZEV");

    EXPECT_TRUE (page.startsWith (pageHead));
    EXPECT_TRUE (page.endsWith ("</table></body></html>"));
    // The page is a single line, so a line break from a dialogue or a note that got through
    // unconverted would show up here.
    EXPECT_FALSE (page.containsAnyOf ("\r\n"));

    const auto parsed = readWithPython (page);
    EXPECT_EQ (parsed["doctype"].toString(), "DOCTYPE html");
    EXPECT_EQ (parsed["title"].toString(), "Foglio cue - ZEV");
    EXPECT_EQ (parsed["h1"].toString(), "Foglio cue - ZEV");
    EXPECT_EQ (metaWithoutDate (parsed),
               juce::CharPointer_UTF8 ("Sessione senza nome \xc2\xb7 timecode 25 fps \xc2\xb7 0 cue: 0 da registrare, "
                                       "0 registrati, 0 approvati, 0 da rifare"));
    ASSERT_EQ (parsed["tables"].size(), 1);
    const auto summary = parsed["tables"][0];
    EXPECT_EQ (summary["section"].toString(), "Riepilogo");
    ASSERT_EQ (summary["rows"].size(), 1);
    EXPECT_EQ (rowText (summary["rows"][0]), summaryHeader);
    EXPECT_EQ (parsed["sections"].size(), 0);
}

TEST (CueSheet, SummaryAndCharacterSections)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    // The ampersand in the file name checks that the meta line is escaped too: the parsed text
    // below must show it as a plain "&".
    fieldsOf (p).currentFile = test::scratchFolder().getChildFile ("Il film & co.qly");
    // 3600 seconds moves the start to 01:00:00:00, so a cue at 0.0 is printed with that code.
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);

    // The cues cover the edges of the sheet. Statuses 7 and -4 lie outside the range and are
    // printed as the last and the first status. An end of 2.5 s is 62.5 frames at 25 fps and is
    // cut to 02:12, and 8.04 s is frame 201, thus 08:01, while the duration of 1.04 s shows as
    // 1.0.
    auto first = test::cueAt (1, 0.0, 2.5, "anna");
    first.status = 7;
    first.dialogue = "Vieni qui\n<subito> & \"zitto\"";
    first.notes = "respiro\nlungo";
    auto second = test::cueAt (2, 5.0, 6.0, " ANNA ", "12");
    second.reel = "R2";
    second.status = CueStatus::Recorded;
    auto third = test::cueAt (3, 7.0, 8.04);
    third.status = -4;
    third.dialogue = "Chi e'?";
    auto fourth = test::cueAt (4, 9.0, 10.0, "Marco");
    fourth.status = CueStatus::Approved;
    fourth.activeTake = 2;
    // Added in reverse, so the expected order 1 to 4 shows that the cues are listed by time and
    // not by insertion.
    for (auto& c : { fourth, third, second, first })
        p.cues().addCue (c);

    // Clips of takes 1, 2 and 4 of cue 4 on two tracks, take 2 active; an ordinary clip.
    const auto fourthId = p.session().adrCues[3].id;
    auto asset = test::makeAsset ("take", 48000);
    // Takes 4 and 2 land on track 0 and take 1 on track 1, with the highest number neither last
    // nor alone on a track. The Take column must show 4: the highest take number, not the three
    // clips present nor the active take 2.
    for (int take : { 1, 4, 2 })
    {
        auto clip = test::makeClip (fieldsOf (p).nextClipId++, asset, 9 * 48000, 48000);
        clip.cueId = fourthId;
        clip.takeNo = take;
        fieldsOf (p).session.tracks[(size_t) (take % 2)].clips.push_back (clip);
    }
    // This clip gets no cue id or take number and must leave the take figures alone.
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 48000));

    const auto page = cueSheetHtml (p, "Foglio cue - Il film");
    // Checked on the raw page, since the parser turns entities back into characters and could not
    // show whether they had been escaped.
    EXPECT_TRUE (page.contains ("<title>Foglio cue - Il film</title>"));
    EXPECT_TRUE (page.contains ("<td class=\"line\">Vieni qui<br>&lt;subito&gt; &amp; &quot;zitto&quot;</td>"));

    const auto parsed = readWithPython (page);
    // The counts use the corrected statuses: -4 is counted as to record and 7 as to redo, so the
    // four numbers add up to the four cues.
    EXPECT_EQ (metaWithoutDate (parsed),
               juce::CharPointer_UTF8 ("Il film & co.qly \xc2\xb7 timecode 25 fps \xc2\xb7 4 cue: 1 da registrare, "
                                       "1 registrati, 1 approvati, 1 da rifare"));

    const auto tables = parsed["tables"];
    // One summary plus three character sections.
    ASSERT_EQ (tables.size(), 4);
    const auto summary = tables[0]["rows"];
    ASSERT_EQ (summary.size(), 5) << "N + 1 summary rows";
    EXPECT_EQ (rowText (summary[0]), summaryHeader);
    struct Row { const char* text; const char* classes; };
    // Classes are listed cell by cell in the same order as the texts. The one on the status cell,
    // st0 to st3, follows the corrected status, so the row with status 7 has st3.
    const Row summaryRows[] = {
        { "1|01:00:00:00|01:00:02:12|2.5 s|anna|||Da rifare|0", "n|tc|tc|-|-|-|-|st3|-" },
        { "2|01:00:05:00|01:00:06:00|1.0 s| ANNA |12|R2|Registrato|0", "n|tc|tc|-|-|-|-|st1|-" },
        { "3|01:00:07:00|01:00:08:01|1.0 s||||Da registrare|0", "n|tc|tc|-|-|-|-|st0|-" },
        { "4|01:00:09:00|01:00:10:00|1.0 s|Marco|||Approvato|4", "n|tc|tc|-|-|-|-|st2|-" },
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rowText (summary[i + 1]), summaryRows[i].text) << "summary row " << i + 1;
        EXPECT_EQ (rowClasses (summary[i + 1]), summaryRows[i].classes) << "summary row " << i + 1;
    }

    // One section per character, case and spaces aside, in order of first appearance.
    struct Section { const char* heading; std::vector<const char*> rows; };
    // " ANNA " joins "anna", and the heading keeps the spelling of the cue that comes first. Cues
    // without a character get a section of their own, placed by first appearance like the others.
    const Section sections[] = {
        { "anna", { "1|01:00:00:00|01:00:02:12|Vieni qui\n<subito> & \"zitto\"|respiro\nlungo|Da rifare",
                    "2|01:00:05:00|01:00:06:00|||Registrato" } },
        { "(senza personaggio)", { "3|01:00:07:00|01:00:08:01|Chi e'?||Da registrare" } },
        { "Marco", { "4|01:00:09:00|01:00:10:00|||Approvato" } },
    };
    ASSERT_EQ (parsed["sections"].size(), 3);
    for (int s = 0; s < 3; ++s)
    {
        const auto& expected = sections[s];
        // Shifted by one because table 0 is the summary; in the same way, row 0 of a table is its
        // header.
        const auto table = tables[s + 1];
        EXPECT_EQ (parsed["sections"][s]["heading"].toString(), expected.heading);
        EXPECT_EQ ((int) parsed["sections"][s]["tables"], 1) << expected.heading;
        EXPECT_TRUE ((bool) table["inSection"]) << expected.heading;
        ASSERT_EQ (table["rows"].size(), (int) expected.rows.size() + 1) << expected.heading;
        EXPECT_EQ (rowText (table["rows"][0]), sectionHeader) << expected.heading;
        for (size_t r = 0; r < expected.rows.size(); ++r)
            EXPECT_EQ (rowText (table["rows"][(int) r + 1]), expected.rows[r]) << expected.heading << " row " << r;
    }
    // The dialogue cell carries the class "line", which the style sheet prints larger, and the
    // notes cell has none.
    EXPECT_EQ (rowClasses (tables[1]["rows"][1]), "n|tc|tc|line|-|st3");
}

// The end code shows that frame numbers are really dropped: 61 s at 29.97 fps is 1828 whole
// frames, 1800 of them in the first minute. The other 28 plus the two numbers skipped at the new
// minute make 30, hence 01:01:01;00.
TEST (CueSheet, TimecodeFormatOfTheSession)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::setSetting (p, &SessionSettings::tcFormat, 4);
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);
    p.cues().addCue (test::cueAt (1, 0.0, 61.0, "ANNA"));

    const auto parsed = readWithPython (cueSheetHtml (p, "Foglio"));
    EXPECT_TRUE (metaWithoutDate (parsed).contains ("timecode 29,97 fps (drop frame)"));
    EXPECT_EQ (rowText (parsed["tables"][0]["rows"][1]), "1|01:00:00;00|01:01:01;00|61.0 s|ANNA|||Da registrare|0");
}

// The page is a document in Italian: an installed translation changes none of its texts.
TEST (CueSheet, StatusTextsStayItalianUnderATranslation)
{
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: English\n\"Da rifare\" = \"To redo\"\n\"Registrato\" = \"Recorded\"\n", false));
    // Proves that the translation is in force; without this, the Italian text on the page would
    // prove nothing.
    ASSERT_EQ (CueStatus::label (CueStatus::ToRedo), "To redo");

    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto redo = test::cueAt (1, 0.0, 1.0, "ANNA");
    redo.status = CueStatus::ToRedo;
    p.cues().addCue (redo);
    const auto page = cueSheetHtml (p, "Foglio");
    // The mapping is global to the process, so it is removed as soon as the page is built. Left in
    // place, it would put English labels into later tests that expect Italian ones.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_TRUE (page.contains ("<td class=\"st3\">Da rifare</td>"));
    EXPECT_FALSE (page.contains ("To redo"));
}

// The label the ZEV window shows for a status is the text the sheet prints for it: a
// status outside 0..3 is the nearest of the four in both.
TEST (CueSheet, StatusLabelIsTheSheetsTextForEveryStatus)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    // Ten cues, with two statuses either side of the middle range covered from below by -1 and
    // from above by 4 to 8. The offset of 2 turns status -1 into cue 1 at 1 s, so numbers and
    // times rise with the status.
    for (int status = -1; status <= 8; ++status)
    {
        auto cue = test::cueAt (status + 2, status + 2.0, status + 3.0, "ANNA");
        cue.status = status;
        p.cues().addCue (cue);
    }

    const auto summary = readWithPython (cueSheetHtml (p, "Foglio"))["tables"][0]["rows"];
    ASSERT_EQ (summary.size(), 11);
    for (int i = 1; i < summary.size(); ++i)
    {
        // Row 0 is the header, so summary row i belongs to cue i - 1. The status is read back from
        // the session, which makes the comparison hold whether or not the stored value was
        // corrected on adding.
        const auto status = p.session().adrCues[(size_t) i - 1].status;
        EXPECT_EQ (CueStatus::label (status), summary[i][7]["text"].toString()) << "status " << status;
    }
    EXPECT_EQ (CueStatus::label (7), "Da rifare");
    EXPECT_EQ (CueStatus::label (-1), "Da registrare");
}
