/*
 * Checks the visibility and looks of tracks: stored configurations of hidden flags, hiding and
 * showing, colour, icon and lock. A configuration holds a name and flags by track position, so it
 * does not follow a track that moves. Applying one and changing a colour or icon are undo steps,
 * while storing one, hiding empty tracks and showing all are not. The last test takes
 * configurations through the file text and back.
 */
#include "model/SessionFile.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;

namespace
{
// Gives the flags in session order, the same layout as VisConfig::hidden, so the two can be
// compared directly.
std::vector<bool> hiddenFlags (const Project& p)
{
    std::vector<bool> flags;
    for (auto& t : p.session().tracks)
        flags.push_back (t.hidden);
    return flags;
}
} // namespace

TEST (VisConfigs, StoredByPositionAndAppliedInOneUndoStep)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    p.newSession (false);
    for (int i = 0; i < 3; ++i)
        p.tracks().createTrack();

    fieldsOf (p).session.tracks[1].hidden = true;
    // Returns the index in getVisConfigs, counted from 0, while the default name counts from 1.
    EXPECT_EQ (p.presets().storeVisConfig ({}), 0);
    fieldsOf (p).session.tracks[1].hidden = false;
    fieldsOf (p).session.tracks[0].hidden = fieldsOf (p).session.tracks[2].hidden = true;
    EXPECT_EQ (p.presets().storeVisConfig ("  Altre "), 1);
    EXPECT_EQ (p.presets().getVisConfigs()[0].name, "Configurazione 1");
    EXPECT_EQ (p.presets().getVisConfigs()[1].name, "Altre");
    EXPECT_EQ (p.presets().getVisConfigs()[0].hidden, (std::vector<bool> { false, true, false }));
    EXPECT_TRUE (p.undoSteps().empty());

    p.tracks().createTrack();
    // Hidden by hand, so that applying a configuration with three flags has to show this fourth
    // track again.
    fieldsOf (p).session.tracks[3].hidden = true;
    const auto publishes = fixture.published.size();

    p.presets().applyVisConfig (0);
    EXPECT_EQ (hiddenFlags (p), (std::vector<bool> { false, true, false, false }))
        << "a track beyond the stored flags is shown";
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_EQ (fixture.published.size(), publishes + 1);

    // By position: after the first track moves to the end, the flags stay where they were.
    std::rotate (fieldsOf (p).session.tracks.begin(), fieldsOf (p).session.tracks.begin() + 1, fieldsOf (p).session.tracks.end());
    // The stored flags are true, false, true. They land on positions 0 to 2, and the moved track,
    // now at 3, is shown although it was hidden when they were stored.
    p.presets().applyVisConfig (1);
    EXPECT_EQ (hiddenFlags (p), (std::vector<bool> { true, false, true, false }));

    // Just outside the two stored configurations. The count stays at the two steps of the valid
    // calls above.
    for (auto bad : { -1, 2 })
    {
        p.presets().applyVisConfig (bad);
        EXPECT_EQ (p.undoSteps().size(), 2u) << "index " << bad;
    }
}

TEST (VisConfigs, HideEmptyAndShowAllAreNotUndoSteps)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto asset = test::makeAsset ("a", 1000);
    auto& tracks = fieldsOf (p).session.tracks;
    tracks[0].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 1000));
    tracks[2].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 1000));
    tracks[2].hidden = true;

    // Only sets flags and clears none: tracks 1 and 3 have no clips and become hidden, track 0
    // stays shown.
    p.tracks().hideEmptyTracks();
    EXPECT_EQ (hiddenFlags (p), (std::vector<bool> { false, true, true, true })) << "a hidden track with clips stays hidden";
    EXPECT_TRUE (p.isModified());

    // Also shows track 2, which was hidden before hideEmptyTracks; no earlier state is restored.
    p.tracks().showAllTracks();
    EXPECT_EQ (hiddenFlags (p), std::vector<bool> (4, false));
    EXPECT_TRUE (p.undoSteps().empty());
}

TEST (TrackLooks, ColourAndIconAreUndoStepsAndLockCountsFrozenTracks)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& tracks = fieldsOf (p).session.tracks;
    const auto first = tracks[0].id, second = tracks[1].id;
    const auto oldColour = tracks[0].colour;

    p.tracks().setTrackColour (999, juce::Colours::red);
    EXPECT_TRUE (p.undoSteps().empty()) << "unknown track: no step";
    p.tracks().setTrackColour (first, juce::Colours::red);
    EXPECT_EQ (tracks[0].colour, juce::Colours::red);
    p.undo();
    EXPECT_EQ (tracks[0].colour, oldColour);

    juce::Image picture (juce::Image::ARGB, 8, 8, true);
    // The unknown id stands between two real ones to show that it is skipped and does not end the
    // work on the list.
    p.tracks().setTracksIcon ({ first, 999, second }, 3, picture);
    EXPECT_EQ (tracks[0].icon, 3);
    EXPECT_EQ (tracks[1].icon, 3);
    EXPECT_EQ (tracks[1].image, picture);
    EXPECT_EQ (tracks[2].icon, 0);
    const auto steps = p.undoSteps().size();
    p.tracks().setTracksIcon ({}, 1, {});
    EXPECT_EQ (p.undoSteps().size(), steps + 1) << "an empty list still makes a step";

    EXPECT_FALSE (p.tracks().isTrackLocked (first));
    EXPECT_FALSE (p.tracks().isTrackLocked (999));
    // Either condition is enough: the first track has the flag, the second only a frozen asset.
    tracks[0].locked = true;
    tracks[1].frozen = test::makeAsset ("freeze", 100);
    EXPECT_TRUE (p.tracks().isTrackLocked (first));
    EXPECT_TRUE (p.tracks().isTrackLocked (second));
}

// A configuration of millions of flags (a session that carries them loads in seconds) is
// written as the file's text and read back whole: its text grows once, not a flag at a time.
TEST (VisConfigs, MillionsOfFlagsAreWrittenAndReadBack)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    p.newSession (false);
    p.tracks().createTrack();

    VisConfig many;
    many.name = "Molte";
    // Every third flag is set, beginning with index 1. The last is set as well, though 2999999 % 3
    // is 2, so the list ends on a set flag.
    for (int i = 0; i < 3000000; ++i)
        many.hidden.push_back (i % 3 == 1 || i == 2999999);
    // The empty configuration comes first, to show that one without flags is kept and does not
    // shift the next.
    fieldsOf (p).visConfigs = { VisConfig { "Vuota", {} }, many };

    // Goes through the save steps in order: a copy of the project, its var, then the text. Reading
    // needs only the visConfigs property of the parsed text.
    const auto text = sessionFileText (sessionCopyToVar (p.files().copyForSave()));
    const auto read = readVisConfigs (juce::JSON::parse (text)["visConfigs"]);
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].name, "Vuota");
    EXPECT_TRUE (read[0].hidden.empty());
    EXPECT_EQ (read[1].name, "Molte");
    // Compared with == inside EXPECT_TRUE to keep a failure short; EXPECT_EQ would print elements
    // of both vectors.
    EXPECT_TRUE (read[1].hidden == many.hidden) << "the flags differ";
}
