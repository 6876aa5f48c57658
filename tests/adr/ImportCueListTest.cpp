// A parsed cue list taken into a real project in one call: one undo step for markers,
// character tracks, their group and cues, with the time code set.

#include "adr/CueImport.h"
#include "ExportFixtures.h"
#include "model/Project.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Samples per second; cue and marker positions are sample counts at 48 kHz.
constexpr juce::int64 sec = 48000;

/** A Pro Tools session text at 25 fps starting at 01:00:00:00, one marker per (number, location, character). */
juce::String proToolsList (std::initializer_list<std::tuple<const char*, const char*, const char*>> markers)
{
    juce::String text;
    text << "SESSION NAME:\tFilm\nSAMPLE RATE:\t48000.000000\nSESSION START TIMECODE:\t01:00:00:00"
         << "\nTIMECODE FORMAT:\t25 Frame\n\n\nM A R K E R S  L I S T I N G\n"
         << "#   \tLOCATION     \tTIME REFERENCE    \tUNITS    \tNAME     \tCOMMENTS\n";
    // The time reference is 0 on every line, so the positions the tests expect can come from the
    // location column alone. The name "Cue 1 - ANNA" carries both the number and the character.
    for (auto [number, location, character] : markers)
        text << number << "\t" << location << "\t0\tSamples\tCue " << number << " - " << character << "\tSCENE: 4\n";
    return text;
}

adr::ImportOptions everything()
{
    // importCues is not set here, yet the first test gets its cues, so it is on by default; a test
    // that needs it off sets it itself.
    adr::ImportOptions options;
    options.tcFormat = 2;   // 25 fps
    // In seconds: 3600 is the 01:00:00:00 that the session text starts at.
    options.tcStart = 3600.0;
    options.importMarkers = true;
    options.makeCharacterTracks = true;
    return options;
}
} // namespace

TEST (ImportCueList, ThreeNewCharactersAreOneUndoStep)
{
    PublishingProject f;
    auto& p = *f.project;
    // A marker of the user's own, which the import and its undo must leave in place.
    p.markers().addMarker (sec, "mio");
    const auto list = adr::parseCueList (proToolsList ({ { "1", "01:00:10:00", "ANNA" },
                                                          { "2", "01:00:20:00", "MARCO" },
                                                          { "3", "01:00:30:00", "LUCA" },
                                                          { "4", "01:00:40:00", "ANNA" } }));
    // Counted after the marker above, whose own undo step must not be mistaken for the import's.
    const auto undoBefore = p.undoSteps().size();
    const auto tracksBefore = p.session().tracks.size();

    const auto report = adr::importCueList (p, list, everything());

    EXPECT_EQ (p.undoSteps().size(), undoBefore + 1) << "one step for the whole import";
    EXPECT_EQ (report.rows, 4);
    EXPECT_EQ (report.markers, 4);
    // Four rows but three names: the second ANNA shares the track of the first.
    EXPECT_EQ (report.characterTracks, 3);
    EXPECT_EQ (report.cues, 4);
    EXPECT_TRUE (report.messages.contains ("3 tracce Dialoghi create (una per personaggio)."));

    ASSERT_EQ (p.session().tracks.size(), tracksBefore + 3);
    ASSERT_EQ (p.session().trackGroups.size(), 1u);
    const auto group = p.session().trackGroups[0].id;
    for (const auto* name : { "ANNA", "MARCO", "LUCA" })
    {
        // The lookup takes a cue, so a throwaway one holding just the name is built in place.
        const int id = p.cues().trackForCharacter ([name] { AdrCue c; c.character = name; return c; }());
        // The track is dereferenced right after, so a null one has to end the test here.
        ASSERT_NE (p.findTrack (id), nullptr) << name;
        EXPECT_EQ (p.findTrack (id)->group, group) << name;
    }
    ASSERT_EQ (p.session().adrCues.size(), 4u);
    // 01:00:10:00 less 01:00:00:00 is 10 s, or 480000 samples.
    EXPECT_EQ (p.session().adrCues[0].in, 10 * sec) << "read at 25 fps less the start";
    EXPECT_EQ (p.selection().currentCue, p.session().adrCues[0].id);
    EXPECT_EQ (p.session().markers.size(), 5u);
    EXPECT_EQ (p.settings().tcFormat, 2);
    EXPECT_EQ (p.settings().tcStart, 3600.0);

    // A single undo has to take back tracks, group, cues and markers together.
    p.undo();
    EXPECT_EQ (p.session().tracks.size(), tracksBefore);
    EXPECT_TRUE (p.session().trackGroups.empty());
    EXPECT_TRUE (p.session().adrCues.empty());
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].name, "mio");
    EXPECT_EQ (p.undoSteps().size(), undoBefore) << "nothing of the import is left to undo";
    EXPECT_EQ (p.settings().tcFormat, 2) << "the time code is a setting, not undone";
}

TEST (ImportCueList, WhatTheOptionsLeaveOutIsNotMade)
{
    struct Case
    {
        const char* what;
        bool cues, markers, tracks;
        // The cue and marker counts are totals, as the project starts without any; tracks are
        // counted against those already there.
        size_t cuesAfter, markersAfter, tracksAdded;
        size_t undoSteps;
    };
    const auto list = adr::parseCueList (proToolsList ({ { "1", "01:00:10:00", "ANNA" }, { "2", "01:00:20:00", "MARCO" } }));
    for (const auto& c : { Case { "markers only", false, true, false, 0, 2, 0, 1 },
                           Case { "cues only", true, false, false, 2, 0, 0, 1 },
                           Case { "cues and tracks, one character there", true, false, true, 2, 0, 1, 1 } })
    {
        PublishingProject f;
        auto& p = *f.project;
        // Written "Anna" while the list says "ANNA": the name is matched whatever its case, so in
        // the last case MARCO alone gets a new track.
        p.tracks().renameTrack (p.session().tracks[0].id, "Anna");
        const auto undoBefore = p.undoSteps().size();
        const auto tracksBefore = p.session().tracks.size();

        auto options = everything();
        options.importCues = c.cues;
        options.importMarkers = c.markers;
        options.makeCharacterTracks = c.tracks;
        const auto report = adr::importCueList (p, list, options);

        // rows counts the rows that could be placed, so it is 2 even when no cue is made from
        // them.
        EXPECT_EQ (report.rows, 2) << c.what;
        EXPECT_EQ (p.session().adrCues.size(), c.cuesAfter) << c.what;
        EXPECT_EQ (p.session().markers.size(), c.markersAfter) << c.what;
        EXPECT_EQ (p.session().tracks.size(), tracksBefore + c.tracksAdded) << c.what;
        EXPECT_EQ (p.undoSteps().size(), undoBefore + c.undoSteps) << c.what;
    }

    // A list none of whose rows can be placed changes nothing but the time code.
    PublishingProject f;
    auto& p = *f.project;
    const auto undoBefore = p.undoSteps().size();
    auto options = everything();
    options.tcStart = 4 * 3600.0;   // every cue falls before the start
    const auto report = adr::importCueList (p, list, options);
    EXPECT_EQ (report.rows, 0);
    EXPECT_EQ (report.messages.size(), 2);
    // Nothing was placed, so no undo step may appear; an empty one would make the user's next undo
    // do nothing.
    EXPECT_EQ (p.undoSteps().size(), undoBefore);
    EXPECT_EQ (p.settings().tcStart, 4 * 3600.0);
}

// Rows without a number are numbered by the session; their markers carry that number,
// whether the cues are made or only the markers.
TEST (ImportCueList, MarkersOfUnnumberedRowsReadTheNumberTheirCueReceives)
{
    const auto list = adr::parseCueList ("Cue;TC In;TC Out\n"
                                         "5;01:00:01:00;01:00:02:00\n"
                                         ";01:00:03:00;01:00:04:00\n"
                                         "9;01:00:05:00;01:00:06:00\n"
                                         ";01:00:07:00;01:00:08:00\n");
    ASSERT_EQ (list.rows.size(), 4u);

    // Both rounds expect the same names, so the numbers must be worked out even when no cue is
    // created.
    for (const bool cues : { true, false })
    {
        SCOPED_TRACE (cues ? "cues and markers" : "markers only");
        PublishingProject f;
        auto& p = *f.project;
        // Number 20 is the highest in the session, so the rows without a number get 21 and 22
        // rather than 6 and 10. Its place at 30 s keeps it clear of the imported cues.
        p.cues().addCue (cueAt (20, 30.0, 31.0));

        auto options = everything();
        options.importCues = cues;
        options.makeCharacterTracks = false;
        adr::importCueList (p, list, options);

        juce::StringArray names;
        for (const auto& marker : p.session().markers)
            names.add (marker.name);
        // The rows lie at 1, 3, 5 and 7 s, so list order and time order agree here.
        EXPECT_EQ (names, juce::StringArray ({ "Cue 5", "Cue 21", "Cue 9", "Cue 22" }));

        if (cues)
            for (const auto& marker : p.session().markers)
            {
                // No two cues here start at the same sample, so the position is enough to pair a
                // marker with its cue.
                const auto cue = std::find_if (p.session().adrCues.begin(), p.session().adrCues.end(),
                                               [&] (const AdrCue& c) { return c.in == marker.pos; });
                ASSERT_NE (cue, p.session().adrCues.end()) << marker.name;
                EXPECT_EQ (marker.name, "Cue " + juce::String (cue->number));
            }
    }
}
