// Levelling curves written into volume lanes: ranges, boundaries, the lane's limit and undo.

#include "model/Automation.h"
#include "support/ProjectTestAccess.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
using Points = test::LanePoints;
using test::lanePoints;

// The lane's times exactly, its values within a rounding of the interpolation.
void expectPoints (const std::vector<AutoPoint>& lane, const Points& expected)
{
    // An ASSERT leaves this function alone, not the calling test; it stops the loop below from
    // indexing past the end of expected.
    ASSERT_EQ (lane.size(), expected.size());
    for (size_t i = 0; i < lane.size(); ++i)
    {
        EXPECT_EQ (lane[i].time, expected[i].first) << "point " << i;
        EXPECT_NEAR (lane[i].value, expected[i].second, 1.0e-4f) << "point " << i;
    }
}

// The points carry gains in dB that are relative to the track's fader, not the values the lane
// ends up with.
level::TrackCurve curveFor (int trackId, std::vector<level::CurvePoint> points)
{
    level::TrackCurve curve;
    curve.trackId = trackId;
    curve.points = std::move (points);
    return curve;
}

// A published project with two empty tracks. first and second are track ids, not indices, and the
// tests use them for curves and lookups alike.
struct Tracks
{
    Tracks()
    {
        auto& p = *fixture.project;
        p.newSession (false);
        first = p.tracks().createTrack();
        second = p.tracks().createTrack();
    }

    Project& project() { return *fixture.project; }
    // Looks the track up again on each call, so a test does not hold a reference across an undo.
    // The id has to exist, as the result is dereferenced unchecked.
    Track& track (int id) { return *writableTrack (project(), id); }

    test::PublishingProject fixture;
    int first = -1, second = -1;
};
} // namespace

// With the fader at -4 dB the gains 0, 3.5 and -20 become -4, -0.5 and -24 in the lane. A range of
// -1, -1 stands for the whole lane.
TEST (VolumeCurve, WrittenAsFaderPlusGainAndTheTrackReads)
{
    Tracks t;
    auto& p = t.project();
    t.track (t.first).live->volumeDb = -4.0f;
    // Set to pan beforehand, so that the switch of the shown lane to volume can be seen.
    t.track (t.first).live->view.autoParam = lanePan;

    // Starts at a value no count can have, which shows that the call writes 0 when nothing is
    // clipped.
    int clipped = -1;
    EXPECT_EQ (p.automation().writeVolumeCurve ({ curveFor (t.first, { { 0, 0.0f }, { 4800, 3.5f }, { 9600, -20.0f } }) }, -1, -1,
                                   &clipped),
               1);
    EXPECT_EQ (lanePoints (t.track (t.first).volAuto), (Points { { 0, -4.0f }, { 4800, -0.5f }, { 9600, -24.0f } }));
    EXPECT_EQ (clipped, 0);
    EXPECT_EQ (t.track (t.first).live->autoMode.load(), 1);
    EXPECT_EQ (t.track (t.first).live->view.autoParam.load(), (int) laneVolume);
    EXPECT_TRUE (t.track (t.second).volAuto.empty());
    EXPECT_EQ (p.undoSteps().size(), 1u);
    ASSERT_FALSE (t.fixture.published.empty());
    EXPECT_EQ (t.fixture.published.back()->tracks[0].volAuto.size(), 3u) << "published";
}

TEST (VolumeCurve, ARangeKeepsTheLaneOutsideAndItsValuesAtBothEnds)
{
    // The old ramp rises 1 dB every 10000 samples, so it reads -8 at 20000 and -5 at 50000, and
    // those values are pinned at the ends of the range. Strictly inside, the curve applies: -1 - 2
    // = -3 at 30000 and 3 - 2 = 1 at 40000. The curve's points at 0 and 100000 fall outside and
    // are dropped.
    Tracks t;
    auto& p = t.project();
    t.track (t.first).live->volumeDb = -2.0f;
    // An old ramp from -10 dB at 0 to +2 dB at 120000.
    t.track (t.first).volAuto = { { 1, 0, -10.0f }, { 2, 60000, -4.0f }, { 3, 120000, 2.0f } };
    p.publish();

    const auto curve = curveFor (t.first, { { 0, 1.0f }, { 20000, 1.0f }, { 30000, -1.0f }, { 40000, 3.0f },
                                            { 50000, 0.0f }, { 100000, 5.0f } });
    EXPECT_EQ (p.automation().writeVolumeCurve ({ curve }, 20000, 50000, nullptr), 1);
    expectPoints (t.track (t.first).volAuto, { { 0, -10.0f }, { 20000, -8.0f }, { 30000, -3.0f }, { 40000, 1.0f },
                                               { 50000, -5.0f }, { 60000, -4.0f }, { 120000, 2.0f } });

    // An empty lane holds the fader at the range's ends.
    EXPECT_EQ (p.automation().writeVolumeCurve ({ curveFor (t.second, { { 30000, 6.0f } }) }, 20000, 50000, nullptr), 1);
    EXPECT_EQ (lanePoints (t.track (t.second).volAuto), (Points { { 20000, 0.0f }, { 30000, 6.0f }, { 50000, 0.0f } }));
}

TEST (VolumeCurve, TheLanesLimitIsCountedAndOneUndoRestoresEveryLane)
{
    Tracks t;
    auto& p = t.project();
    // The lane stops at +12 and -80 dB. On the first track 10 + 9 = 19 is held at 12 while 10 + 1
    // = 11 fits; on the second -75 - 9 = -84 is held at -80 while -75 + 2 = -73 fits. That makes
    // two clipped points.
    t.track (t.first).live->volumeDb = 10.0f;
    t.track (t.second).live->volumeDb = -75.0f;
    t.track (t.first).volAuto = { { 1, 500, 4.0f }, { 2, 7000, -1.5f } };
    t.track (t.second).volAuto = { { 3, 100, -30.0f } };
    p.publish();
    const auto firstBefore = lanePoints (t.track (t.first).volAuto);
    const auto secondBefore = lanePoints (t.track (t.second).volAuto);

    int clipped = 0;
    const std::vector<level::TrackCurve> curves {
        curveFor (t.first, { { 0, 9.0f }, { 4800, 1.0f } }),
        curveFor (t.second, { { 0, -9.0f }, { 4800, 2.0f } }),
        curveFor (4242, { { 0, 1.0f } }),   // a track no longer there
        curveFor (t.first, {}),             // nothing to write
    };
    // The return value counts lanes written: the unknown id and the empty curve add nothing, and
    // the empty curve does not wipe what the first one wrote. The old point at 7000 goes too,
    // though the new curve ends at 4800.
    EXPECT_EQ (p.automation().writeVolumeCurve (curves, -1, -1, &clipped), 2);
    EXPECT_EQ (lanePoints (t.track (t.first).volAuto), (Points { { 0, 12.0f }, { 4800, 11.0f } }));
    EXPECT_EQ (lanePoints (t.track (t.second).volAuto), (Points { { 0, -80.0f }, { 4800, -73.0f } }));
    EXPECT_EQ (clipped, 2);
    EXPECT_EQ (p.undoSteps().size(), 1u);

    p.undo();
    EXPECT_EQ (lanePoints (t.track (t.first).volAuto), firstBefore);
    EXPECT_EQ (lanePoints (t.track (t.second).volAuto), secondBefore);
}

TEST (VolumeCurve, UndoTakesBackTheSwitchToReadAndRedoMakesIt)
{
    Tracks t;
    auto& p = t.project();
    // These references outlive the undos and redos below because the strip is shared and not
    // copied into the steps.
    auto& firstMode = t.track (t.first).live->autoMode;
    auto& secondMode = t.track (t.second).live->autoMode;
    secondMode = 2;
    const std::vector<level::TrackCurve> curves { curveFor (t.first, { { 0, -3.0f }, { 4800, 2.0f } }),
                                                  curveFor (t.second, { { 0, 1.0f } }) };

    ASSERT_EQ (p.automation().writeVolumeCurve (curves, -1, -1, nullptr), 2);
    ASSERT_EQ (firstMode.load(), 1);
    ASSERT_EQ (secondMode.load(), 2) << "only Off is switched";

    // Gives the undo list a later step, whose undo must not touch the mode that the levelling
    // switched.
    p.markers().addMarker (48000, "dopo");
    p.undo();
    EXPECT_EQ (firstMode.load(), 1) << "undoing a later edit leaves the mode";

    p.undo();
    EXPECT_TRUE (t.track (t.first).volAuto.empty());
    EXPECT_EQ (firstMode.load(), 0) << "undo: Off again";
    EXPECT_EQ (secondMode.load(), 2) << "undo: a mode the levelling did not switch stays";

    p.redo();
    EXPECT_EQ (t.track (t.first).volAuto.size(), 2u);
    EXPECT_EQ (firstMode.load(), 1) << "redo: Read again";
    EXPECT_EQ (secondMode.load(), 2);

    p.undo();
    EXPECT_EQ (firstMode.load(), 0) << "a second undo";

    // A mode the user sets afterwards is a live setting again: other edits' undo keeps it.
    firstMode = 2;
    p.markers().addMarker (96000, "altro");
    p.undo();
    EXPECT_EQ (firstMode.load(), 2);
    EXPECT_TRUE (p.session().autoModesToRestore.empty());
}

TEST (VolumeCurve, NothingToWriteChangesNothing)
{
    Tracks t;
    auto& p = t.project();
    // Starts at 5 so that the 0 checked below must have been written by the calls.
    int clipped = 5;
    EXPECT_EQ (p.automation().writeVolumeCurve ({}, -1, -1, &clipped), 0);
    EXPECT_EQ (p.automation().writeVolumeCurve ({ curveFor (999, { { 0, 1.0f } }) }, -1, -1, &clipped), 0);
    EXPECT_EQ (clipped, 0);
    // An undo step appears only when a lane is really written; an empty one would cost the user an
    // undo that does nothing.
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (t.track (t.first).live->autoMode.load(), 0);
}
