/*
 * Checks that a snapshot brings stored strip values back, that a recall can be undone, how
 * snapshots get ids and names, and that mute and solo queries leave the buses out. Strips are
 * filled from consecutive seeds, so a test stores one set of values, overwrites it with another
 * and tells by the base seed which set is present. The recall has an undo of its own, apart from
 * the project's undo steps.
 */
#include "support/SessionFixtures.h"
#include "support/StripFieldValues.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Values of the snapshot's settings derived from a seed, so that a value written to the
// wrong field or strip shows.
void setStrip (TrackLive& s, int seed)
{
    test::setStripFields (s, test::StripList::snapshot, seed);
}

// Compared as text, so a failure prints what differingStripFields returned beside the strip named
// in what.
void expectStrip (const TrackLive& s, int seed, const juce::String& what)
{
    EXPECT_EQ (test::differingStripFields (s, test::StripList::snapshot, seed), "") << what;
}

// The strips a snapshot covers: the first `tracks` tracks, the master, aux and group buses,
// each from its own seed.
std::vector<TrackLive*> strips (Session& s, size_t tracks)
{
    // The order matters, because setAll and expectAll give out seeds by position in this list. The
    // session keeps ownership of the strips.
    std::vector<TrackLive*> list;
    // The index is not checked, so tracks must not exceed the session's track count. With 0 the
    // list holds the buses alone.
    for (size_t i = 0; i < tracks; ++i)
        list.push_back (s.tracks[i].live.get());
    list.push_back (s.master.get());
    for (auto& b : s.aux)
        list.push_back (b.get());
    for (auto& b : s.groups)
        list.push_back (b.get());
    return list;
}

// Strip i gets seed base + i: with base 30 the first track has 30 and the second 31. expectAll
// counts the same way and needs the same tracks and base.
void setAll (Session& s, size_t tracks, int base)
{
    for (auto* strip : strips (s, tracks))
        setStrip (*strip, base++);
}

void expectAll (Session& s, size_t tracks, int base)
{
    int i = 0;
    for (auto* strip : strips (s, tracks))
    {
        expectStrip (*strip, base + i, "strip " + juce::String (i));
        ++i;
    }
}
} // namespace

TEST (Snapshots, RecallRestoresEveryStripAndItsUndoWorksOnce)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    p.newSession (false);
    p.tracks().createTrack();
    p.tracks().createTrack();
    const auto publishes = fixture.published.size();

    setAll (fieldsOf (p).session, 2, 1);
    const auto id = p.presets().storeSnapshot ("  Scena 1 ");
    EXPECT_EQ (id, 1);
    EXPECT_EQ (fieldsOf (p).snapshots.back().name, "Scena 1");
    EXPECT_TRUE (p.isModified());

    setAll (fieldsOf (p).session, 2, 30);   // every control moved after storing
    const auto late = p.tracks().createTrack();
    setStrip (*p.findTrack (late)->live, 60);

    ASSERT_TRUE (p.presets().recallSnapshot (id));
    expectAll (fieldsOf (p).session, 2, 1);
    expectStrip (*p.findTrack (late)->live, 60, "track added after the snapshot keeps its values");

    // The recall saw this track with seed 60. Moving it to 70 makes the undo bring back a value,
    // where an undo limited to the snapshot's own two tracks would leave 70.
    setStrip (*p.findTrack (late)->live, 70);
    const auto later = p.tracks().createTrack();
    setStrip (*p.findTrack (later)->live, 80);
    ASSERT_TRUE (p.presets().undoSnapshotRecall());
    expectAll (fieldsOf (p).session, 2, 30);
    expectStrip (*p.findTrack (late)->live, 60, "the undo holds every track present at the recall");
    expectStrip (*p.findTrack (later)->live, 80, "a track added after the recall keeps its values");
    EXPECT_FALSE (p.presets().undoSnapshotRecall()) << "one recall is undone once";
    expectAll (fieldsOf (p).session, 2, 30);

    // Neither creating tracks nor storing, recalling and undoing a snapshot records a step here.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (fixture.published.size(), publishes) << "snapshots publish nothing";
}

TEST (Snapshots, UnknownIdLeavesTheRecallUndoAsItWas)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    setAll (fieldsOf (p).session, 4, 1);
    const auto id = p.presets().storeSnapshot ({});
    setAll (fieldsOf (p).session, 4, 30);
    ASSERT_TRUE (p.presets().recallSnapshot (id));

    // The id must be looked up before the current values are kept for undo. Otherwise this failed
    // call would replace the undo values of base 30 with those of base 1, and the last check would
    // fail.
    EXPECT_FALSE (p.presets().recallSnapshot (id + 1));
    expectAll (fieldsOf (p).session, 4, 1);
    ASSERT_TRUE (p.presets().undoSnapshotRecall()) << "the failed recall kept the earlier undo";
    expectAll (fieldsOf (p).session, 4, 30);
}

TEST (Snapshots, IdsFollowTheLastOneAndUnnamedOnesAreNumbered)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;

    EXPECT_EQ (p.presets().storeSnapshot ({}), 1);
    EXPECT_EQ (p.presets().storeSnapshot ("Dialoghi"), 2);
    // A name of white space counts as no name. The default name uses the id, so this one is
    // Snapshot 3 although it is only the second without a name.
    EXPECT_EQ (p.presets().storeSnapshot (" \t"), 3);
    EXPECT_EQ (p.presets().getSnapshots()[0].name, "Snapshot 1");
    EXPECT_EQ (p.presets().getSnapshots()[2].name, "Snapshot 3");

    // Cleared so that the next check shows the removal itself marks the project, not the storing
    // before it.
    fieldsOf (p).modified = false;
    p.presets().removeSnapshot (3);
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (p.presets().storeSnapshot ({}), 3) << "an id removed from the end is given again";
    EXPECT_EQ (fieldsOf (p).snapshots.back().name, "Snapshot 3");

    // The next id is the last snapshot's id plus one, so a gap at the front is not filled: after 2
    // and 3 comes 4.
    p.presets().removeSnapshot (1);
    EXPECT_EQ (p.presets().storeSnapshot ({}), 4);
    p.presets().removeSnapshot (99);
    // Snapshots 2, 3 and 4 remain, as removing the unknown 99 changes nothing.
    EXPECT_EQ (p.presets().getSnapshots().size(), 3u);
    EXPECT_EQ (fieldsOf (p).snapshots.front().strips.size(), 4u) << "one entry per track";
}

TEST (Snapshots, MuteAndSoloQueriesAndClearsLookAtTracksOnly)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto& s = fieldsOf (p).session;

    // With every bus muted and soloed, a query that counted buses would answer true below.
    for (auto* bus : strips (s, 0))
    {
        bus->mute.store (true);
        bus->solo.store (true);
    }
    EXPECT_FALSE (p.tracks().anyMute());
    EXPECT_FALSE (p.tracks().anySolo());

    s.tracks[1].live->mute.store (true);
    s.tracks[2].live->solo.store (true);
    s.tracks[3].live->mute.store (true);
    s.tracks[3].live->solo.store (true);
    EXPECT_TRUE (p.tracks().anyMute());
    EXPECT_TRUE (p.tracks().anySolo());

    p.tracks().clearMutes();
    EXPECT_FALSE (p.tracks().anyMute());
    EXPECT_TRUE (p.tracks().anySolo());
    p.tracks().clearSolos();
    EXPECT_FALSE (p.tracks().anySolo());

    for (auto* bus : strips (s, 0))
    {
        EXPECT_TRUE (bus->mute.load());
        EXPECT_TRUE (bus->solo.load());
    }
    EXPECT_TRUE (p.undoSteps().empty());
}
