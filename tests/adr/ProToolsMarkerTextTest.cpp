/*
 * Checks the marker text that proToolsMarkerText writes for a project's cues, first against a
 * literal text, then by reading it back with adr::parseCueList and comparing the rows with the
 * cues. Each cue becomes one line of six tab-separated columns, the last holding "KEY: value"
 * pairs joined by " | ". Because tabs, line breaks and bars carry that structure, they are turned
 * into spaces inside the fields. The positions include the session's start time code, so it must
 * be set before the text is made.
 */
#include "adr/AdrExports.h"
#include "adr/CueListImport.h"
#include "ExportFixtures.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
// Both the expected text and the search for the first marker line use this, so its column padding
// has to match the writer's to the character.
const char* const header = "#   \tLOCATION     \tTIME REFERENCE      \tUNITS    \tNAME                             \tCOMMENTS";
}

TEST (ProToolsMarkerText, HeaderAndMarkerLines)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    test::setSetting (p, &SessionSettings::tcStart, 3600.0);
    p.cues().addCue (test::cueAt (1, 2.0, 4.0, "ANNA", "12"));

    auto full = test::cueAt (2, 10.0, 12.5, "MARCO", "14");
    full.reel = "R3";
    // Each separator becomes one space, so the CR LF pair leaves two: "Uno due  tre quattro".
    full.dialogue = "Uno\tdue\r\ntre|quattro";
    full.notes = "piano|\nsussurrato";
    p.cues().addCue (full);

    const auto text = proToolsMarkerText (p, "Il film");
    // The time reference is in samples and counts the start: (3600 + 2) * 48000 = 172896000. The
    // out at 12.5 s falls in mid-frame and is written as frame 12. A pair whose field is empty is
    // left out, as REEL is for cue 1.
    const juce::String expected = juce::String ("SESSION NAME:\tIl film\n"
                                                "SAMPLE RATE:\t48000.000000\n"
                                                "BIT DEPTH:\t24-bit\n"
                                                "SESSION START TIMECODE:\t01:00:00:00\n"
                                                "TIMECODE FORMAT:\t25 Frame\n"
                                                "\n"
                                                "\n"
                                                "M A R K E R S  L I S T I N G\n")
                                  + header + "\n"
                                  + "1\t01:00:02:00\t172896000\tSamples\tANNA\tCHARACTER: ANNA | SCENE: 12 | OUT: 01:00:04:00\n"
                                  + "2\t01:00:10:00\t173280000\tSamples\tMARCO\tCHARACTER: MARCO | SCENE: 14 | OUT: 01:00:12:12"
                                    " | REEL: R3 | DIALOGUE: Uno due  tre quattro | NOTES: piano  sussurrato\n";
    EXPECT_EQ (text, expected);
}

TEST (ProToolsMarkerText, ReadsBackThroughTheCueImportInEveryFormat)
{
    for (int format = 0; format < (int) timecodeFormats.size(); ++format)
    {
        test::PublishingProject fixture;
        auto& p = *fixture.project;
        test::setSetting (p, &SessionSettings::tcFormat, format);
        test::setSetting (p, &SessionSettings::tcStart, 3600.0);

        // The cue numbers 7, 8 and 120 differ from the line positions 1 to 3, so a reader that
        // merely counted lines would be noticed.
        auto first = test::cueAt (7, 0.0, 1.2, "ANNA", "12");
        first.reel = "R1";
        first.dialogue = "Dove vai: di qua,\no di la'?\t|\"sempre\"";
        first.notes = "respiro; poi ride";
        p.cues().addCue (first);
        // Neither end lies on a whole frame at 25 fps, and with no character or scene the line has
        // to read back with those fields empty.
        auto second = test::cueAt (8, 61.37, 65.011);
        second.dialogue = "Senza nome";
        p.cues().addCue (second);
        // With the start of one hour added, this cue runs across the two-hour mark.
        p.cues().addCue (test::cueAt (120, 3599.9, 3601.0, "DOTT. ROSSI", "3B"));

        // The file is written with CR LF line ends.
        const auto result = adr::parseCueList (proToolsMarkerText (p, "Prova").replace ("\n", "\r\n"));
        const auto name = juce::String (timecodeFormats[(size_t) format].label);

        EXPECT_EQ (result.format, adr::proToolsFormatName) << name;
        EXPECT_EQ (result.declaredFormat, format) << name;
        EXPECT_EQ (result.startTimecode, p.formatTimecode (0.0)) << name;
        // Positions are in samples here, so the time base is the sample rate.
        EXPECT_EQ (result.timeBase, 48000.0) << name;
        EXPECT_TRUE (result.warnings.isEmpty()) << name << ": " << result.warnings.joinIntoString ("; ");
        ASSERT_EQ (result.rows.size(), p.session().adrCues.size()) << name;

        for (size_t i = 0; i < result.rows.size(); ++i)
        {
            const auto& row = result.rows[i];
            const auto& cue = p.session().adrCues[i];
            const auto where = name + ", cue " + juce::String (cue.number);
            EXPECT_EQ (row.number, juce::String (cue.number)) << where;
            EXPECT_EQ (row.tcIn, p.formatTimecode ((double) cue.in / 48000.0)) << where;
            EXPECT_EQ (row.tcOut, p.formatTimecode ((double) cue.out / 48000.0)) << where;
            EXPECT_EQ (row.character, cue.character) << where;
            EXPECT_EQ (row.scene, cue.scene) << where;
            EXPECT_EQ (row.reel, cue.reel) << where;
            // One space per replaced character: the tab and the bar before "sempre" read back as
            // two spaces.
            EXPECT_EQ (row.dialogue, cue.dialogue.replaceCharacters ("\n\t|", "   ")) << where;
            EXPECT_EQ (row.notes, cue.notes) << where;
        }

        // The time codes read back in the declared format land on the frames of the cues.
        juce::int64 frames = 0;
        ASSERT_TRUE (parseTimecode (result.rows[1].tcIn, timecodeFormats[(size_t) format], frames)) << name;
        const auto& fmt = timecodeFormats[(size_t) format];
        // At 25 fps 3661.37 s is 91534.25 frames, so frame 91534. The 0.0001 keeps a product that
        // falls just under a whole number from losing a frame.
        EXPECT_EQ (frames, (juce::int64) std::floor ((3600.0 + 61.37) * fmt.fps + 0.0001)) << name;
    }
}

// A tab, a line break or "|" in any field would split the line or a pair: every field is
// written on one line and reads back as one value.
TEST (ProToolsMarkerText, FieldsHoldingSeparatorsKeepOneLinePerCue)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto first = test::cueAt (1, 2.0, 4.0, "A|B", "1\t2");
    first.reel = "R\r\n3";
    p.cues().addCue (first);
    p.cues().addCue (test::cueAt (2, 6.0, 8.0, "CARLA\nE LUCA", "7|b"));
    // The leading tab becomes a space that is gone after reading back, yet the cue still counts as
    // changed.
    p.cues().addCue (test::cueAt (3, 10.0, 12.0, "\tDINO", "4"));
    auto plain = test::cueAt (4, 14.0, 16.0, "ELSA", "5");
    plain.notes = "nota | due";
    p.cues().addCue (plain);
    // Nothing to replace here, so this cue must stay out of the changed list.
    p.cues().addCue (test::cueAt (5, 18.0, 20.0, "FRANCO", "6"));

    // The cues whose fields lost a character are named, for the export to say so; the
    // session's name stays on its header line too.
    juce::Array<int> changed;
    const auto text = proToolsMarkerText (p, "Prova\nA capo", &changed);
    EXPECT_EQ (changed, (juce::Array<int> { 1, 2, 3, 4 }));
    EXPECT_TRUE (text.startsWith ("SESSION NAME:\tProva A capo\nSAMPLE RATE:")) << text;
    // The closing line end is trimmed so that the marker lines alone are counted.
    const auto lines = juce::StringArray::fromLines (text.fromFirstOccurrenceOf (juce::String (header) + "\n", false, false).trimEnd());
    ASSERT_EQ (lines.size(), 5) << text;
    // Six columns mean five tabs; the empty quote set keeps quotes in a field from joining tokens.
    for (auto& line : lines)
        EXPECT_EQ (juce::StringArray::fromTokens (line, "\t", "").size(), 6) << line;

    const auto result = adr::parseCueList (text.replace ("\n", "\r\n"));
    ASSERT_EQ (result.rows.size(), 5u);
    struct Expected
    {
        const char* character;
        const char* scene;
        const char* reel;
    };
    const Expected expected[] = { { "A B", "1 2", "R  3" }, { "CARLA E LUCA", "7 b", "" }, { "DINO", "4", "" },
                                  { "ELSA", "5", "" }, { "FRANCO", "6", "" } };
    for (size_t i = 0; i < result.rows.size(); ++i)
    {
        const auto& row = result.rows[i];
        const auto& cue = p.session().adrCues[i];
        SCOPED_TRACE ("cue " + juce::String (cue.number));
        EXPECT_EQ (row.number, juce::String (cue.number));
        EXPECT_EQ (row.character, expected[i].character);
        EXPECT_EQ (row.scene, expected[i].scene);
        EXPECT_EQ (row.reel, expected[i].reel);
        EXPECT_EQ (row.tcIn, p.formatTimecode ((double) cue.in / 48000.0));
        EXPECT_EQ (row.tcOut, p.formatTimecode ((double) cue.out / 48000.0));
    }
}
