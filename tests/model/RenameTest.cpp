/*
 * Checks how a rename pattern is expanded into a name for one item, and then how the project's
 * clip, track and marker edits apply new names. Those edits take pairs of id and name, skip clip
 * and track pairs they cannot use, and return how many items changed.
 */
#include "model/RenamePattern.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

// The number is padded to the item's digits, 7 giving 007 with three, while the cue stays 12. Find
// ignores letter case, so vecchio matches Vecchio, but field names do not: {NOME} is left as text.
TEST (Rename, PatternFillsEveryField)
{
    RenameItem item;
    item.n = 7;
    item.digits = 3;
    item.name = "Take Vecchio";
    item.track = "Dialoghi";
    item.character = "ANNA";
    item.cue = 12;

    struct Case { const char* pattern; const char* find; const char* replace; const char* result; };
    const Case cases[] = {
        { "{personaggio}_{cue}_{n}", "", "", "ANNA_12_007" },
        { "{traccia}-{nome}", "vecchio", "Nuovo", "Dialoghi-Take Nuovo" },
        { "{nome}{nome}", "", "", "Take VecchioTake Vecchio" },
        { "{NOME} {n}", "", "", "{NOME} 007" },
    };
    for (auto& c : cases)
        EXPECT_EQ (expandRenamePattern (c.pattern, item, c.find, c.replace), c.result) << c.pattern;
}

// Patterns and names far larger than any real one: the work grows with the result, which
// stops at its longest with a word for the caller; what a field brings in is not a field.
TEST (Rename, LongPatternsAndNamesStopAtTheLongestName)
{
    RenameItem item;
    item.n = 1;
    item.name = juce::String::repeatedString ("a", 1000);
    item.track = "{n}";

    juce::String nomi;
    for (int i = 0; i < 16666; ++i)
        nomi << "{nome}";

    struct Case
    {
        const char* name;
        juce::String pattern, find, replace, expected;
        bool shortened;
    };
    // These cases hold for a limit from 1001, the length of the long name that is kept whole, to
    // 5999, as the doubled name would give 3 * 2000 = 6000 characters and is shortened.
    const Case cases[] = {
        { "16,666 names of 1,000 characters", nomi, {}, {}, juce::String::repeatedString ("a", maxRenamedLength), true },
        { "a find that doubles the name, three times", "{nome}{nome}{nome}", "A", "bb", juce::String::repeatedString ("b", maxRenamedLength), true },
        { "a long name within the limit", "x{nome}", {}, {}, "x" + item.name, false },
        { "a field in a field's text stays", "{traccia}-{n}", {}, {}, "{n}-1", false },
        { "an unknown brace stays", "{nome?}{", "a", "", "{nome?}{", false },
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so the call has to write the flag in both
        // cases.
        bool shortened = ! c.shortened;
        const auto result = expandRenamePattern (c.pattern, item, c.find, c.replace, &shortened);
        EXPECT_EQ (result.length(), c.expected.length()) << c.name;
        EXPECT_TRUE (result == c.expected) << c.name;
        EXPECT_EQ (shortened, c.shortened) << c.name;
    }
}

TEST (Rename, ClipsTracksAndMarkers)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto asset = test::makeAsset ("Sorgente", 1000);
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (11, asset, 0, 100));
    fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (12, asset, 0, 100));
    fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (13, asset, 0, 100));
    fieldsOf (p).session.tracks[1].locked = true;
    fieldsOf (p).session.tracks[2].frozen = test::makeAsset ("frozen", 10);

    EXPECT_EQ (p.clips().renameClips ({ { 12, "X" }, { 13, "Y" }, { 999, "Z" }, { 11, "Sorgente" } }), 0)
        << "locked, frozen, unknown, and a name equal to the shown one";
    EXPECT_TRUE (p.undoSteps().empty());
    // An unusable pair does not hold back the rest: the clip on the locked track is skipped and
    // the other is still renamed.
    EXPECT_EQ (p.clips().renameClips ({ { 11, "Nuovo" }, { 12, "X" } }), 1);
    EXPECT_EQ (p.findClip (11)->name, "Nuovo");
    EXPECT_EQ (p.undoSteps().size(), 1u);

    EXPECT_EQ (p.tracks().renameTracks ({ { 1, "Audio 1" }, { 99, "x" } }), 0);
    EXPECT_EQ (p.tracks().renameTracks ({ { 2, " Spazi " } }), 1);
    EXPECT_EQ (p.findTrack (2)->name, " Spazi ") << "no trimming, no lock test";
    EXPECT_EQ (p.undoSteps().size(), 2u);

    const auto m = p.markers().addMarker (10, "Uno");
    // Cleared here so that the checks below show what the marker rename alone does to the flag.
    fieldsOf (p).modified = false;
    const auto published = fixture.published.size();
    EXPECT_EQ (p.markers().renameMarkers ({ { m, "Uno" } }), 0);
    // The clip rename, the track rename, the new marker and this call make four; the clip and
    // track calls that changed nothing added no step.
    EXPECT_EQ (p.undoSteps().size(), 4u) << "an undo step even when nothing changes";
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (fixture.published.size(), published);
    EXPECT_EQ (p.markers().renameMarkers ({ { m, "Due" } }), 1);
    EXPECT_EQ (p.markers().findMarker (m)->name, "Due");
    EXPECT_TRUE (p.isModified());
}
