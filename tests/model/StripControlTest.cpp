// The door for strip values: what a set stores, marks and raises, the automation a gesture
// writes while the transport plays, and the strips it finds by id.

#include "model/Automation.h"
#include "model/StripControl.h"
#include "model/StripFields.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** A project with two tracks on a transport the test sets, playing at 2 s. */
struct DoorFixture
{
    // Opens two tracks and sets the transport playing at 96000 samples, which is 2 s at 48 kHz.
    // The modified flag is cleared last, so that creating the tracks and committing cannot be
    // taken for a change made by the edits under test.
    DoorFixture()
    {
        project.newSession (false);
        project.tracks().createTrack();
        project.tracks().createTrack();
        project.commit();
        transport.playing = true;
        transport.position = 96000;
        fieldsOf (project).modified = false;
    }

    Track& track (int index) { return fieldsOf (project).session.tracks[(size_t) index]; }
    juce::uint64 stripRevision (int id) const { return project.revisions().strip (id); }

    // Declaration order matters: the project is built from formats and transport, and the door
    // from the project, so what is used by the others is built first and destroyed last.
    juce::AudioFormatManager formats;
    SetTransport transport;
    Project project { formats, 48000.0, ProjectLinks { nullptr, &transport, nullptr } };
    StripControl door { project };
};
} // namespace

TEST (StripControl, AGestureWritesItsLaneOnlyWhilePlayingInWriteMode)
{
    struct Case
    {
        const char* what;
        const char* key;
        int lane;            // the lane the field writes
        int mode;            // autoMode of the track
        bool playing, inGesture;
        bool writes;
    };
    // The first four rows walk the lanes 0 to 3. Each later row takes away one condition, namely
    // playing, write mode or the gesture, and then no lane may be written. Mode 2 writes, while 1
    // and 0 do not.
    const Case cases[] = {
        { "fader, write mode, playing", "volumeDb", 0, 2, true, true, true },
        { "pan", "pan", 1, 2, true, true, true },
        { "send A", "sendA", 2, 2, true, true, true },
        { "send B", "sendB", 3, 2, true, true, true },
        { "stopped", "volumeDb", 0, 2, false, true, false },
        { "read mode", "volumeDb", 0, 1, true, true, false },
        { "automation off", "volumeDb", 0, 0, true, true, false },
        { "no gesture (the mixer following)", "volumeDb", 0, 2, true, false, false },
    };

    for (const auto& c : cases)
    {
        DoorFixture f;
        auto& t = f.track (0);
        t.live->autoMode = c.mode;
        f.transport.playing = c.playing;
        const auto& row = stripRow (c.key);
        const auto before = f.stripRevision (t.id);
        // The second track's revision is taken too, so that a set that raises more than its own
        // strip is noticed.
        const auto otherBefore = f.stripRevision (f.track (1).id);

        if (c.inGesture)
            f.door.begin (t.id, row);
        f.door.set (t.id, row, -0.5);
        // Half a second later: 96000 + 24000 = 120000, the time expected for the second point.
        f.transport.position += 24000;
        f.door.set (t.id, row, -0.25);
        if (c.inGesture)
            f.door.end (t.id, row);

        // The value reaches the strip, marks the project and raises the revision in all the cases;
        // the conditions decide just the automation.
        EXPECT_FLOAT_EQ (row.member.get (*t.live), -0.25f) << c.what;
        EXPECT_TRUE (f.project.isModified()) << c.what;
        EXPECT_GT (f.stripRevision (t.id), before) << c.what;
        EXPECT_EQ (f.stripRevision (f.track (1).id), otherBefore) << c.what << ": the other strip";

        const auto& lane = automationLane (*f.project.findTrack (t.id), c.lane);
        if (c.writes)
        {
            // Two sets give two points, each at the transport position of its call.
            ASSERT_EQ (lane.size(), 2u) << c.what;
            EXPECT_EQ (lane.front().time, 96000) << c.what;
            EXPECT_FLOAT_EQ (lane.front().value, -0.5f) << c.what;
            EXPECT_EQ (lane.back().time, 120000) << c.what;
            EXPECT_FLOAT_EQ (lane.back().value, -0.25f) << c.what;
            EXPECT_EQ (f.project.undoSteps().size(), 1u) << c.what << ": one undo step a gesture";
            EXPECT_EQ (fieldsOf (f.project).autoWriteTrack, -1) << c.what << ": the end closes the write";
        }
        else
        {
            // A set that writes no automation leaves no undo step either.
            EXPECT_TRUE (lane.empty()) << c.what;
            EXPECT_TRUE (f.project.undoSteps().empty()) << c.what;
        }
        for (int other = 0; other < 4; ++other)
            if (other != c.lane)
                EXPECT_TRUE (automationLane (*f.project.findTrack (t.id), other).empty()) << c.what << ", lane " << other;
    }
}

TEST (StripControl, OnlyTheGesturesFieldAndStripWriteAndAStripOffTheTracksNever)
{
    DoorFixture f;
    auto& t = f.track (0);
    t.live->autoMode = 2;
    f.track (1).live->autoMode = 2;
    // Write mode is on for the strips involved, so the empty lanes below come from the mismatch of
    // field or strip and not from the mode.
    fieldsOf (f.project).session.master->autoMode = 2;

    f.door.begin (t.id, stripRow ("volumeDb"));
    f.door.set (t.id, stripRow ("pan"), 0.5);                  // another field of the strip
    f.door.set (f.track (1).id, stripRow ("volumeDb"), -3.0);   // the same field of another strip
    f.door.begin (-1, stripRow ("volumeDb"));
    f.door.set (-1, stripRow ("volumeDb"), -2.0);              // the master has no lanes
    f.door.end (-1, stripRow ("volumeDb"));
    f.door.end (t.id, stripRow ("volumeDb"));

    for (const auto* track : { &t, &f.track (1) })
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_TRUE (automationLane (*track, lane).empty()) << "track " << track->id << ", lane " << lane;
    EXPECT_FLOAT_EQ (t.live->pan.load(), 0.5f);
    EXPECT_FLOAT_EQ (f.track (1).live->volumeDb.load(), -3.0f);
    EXPECT_FLOAT_EQ (f.project.session().master->volumeDb.load(), -2.0f);
    // The fader gesture got no set of its own, so opening and closing it leaves nothing to undo.
    EXPECT_TRUE (f.project.undoSteps().empty());
}

TEST (StripControl, FindsEachStripByIdAndLeavesAnUnknownIdAlone)
{
    DoorFixture f;
    auto& s = fieldsOf (f.project).session;
    struct Case { int id; TrackLive* strip; };
    // Fixed negative ids name the buses: -1 the master, -2 and -3 the aux strips, -10 to -13 the
    // groups. Track ids come from the session.
    const Case cases[] = { { -1, s.master.get() }, { -2, s.aux[0].get() }, { -3, s.aux[1].get() },
                           { -10, s.groups[0].get() }, { -13, s.groups[3].get() },
                           { f.track (1).id, f.track (1).live.get() } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (f.door.findStrip (c.id), c.strip) << c.id;
        EXPECT_EQ (f.door.idOf (*c.strip), c.id) << c.id;
        f.door.set (c.id, stripRow ("mute"), 1.0);
        EXPECT_TRUE (c.strip->mute.load()) << c.id;
        EXPECT_GT (f.stripRevision (c.id), 0u) << c.id;
    }

    // These sit at the edges of the bus ranges, just past the aux ids and on either side of the
    // groups, plus a track id not in use.
    for (const int unknown : { -4, -9, -14, 999 })
    {
        EXPECT_EQ (f.door.findStrip (unknown), nullptr) << unknown;
        // The sets above have marked the project, so the flag is cleared before each unknown id is
        // tried.
        fieldsOf (f.project).modified = false;
        f.door.set (unknown, stripRow ("mute"), 1.0);
        EXPECT_FALSE (f.project.isModified()) << unknown;
    }
    // A strip that belongs to no session has no id, so idOf answers noStrip.
    TrackLive loose;
    EXPECT_EQ (f.door.idOf (loose), StripControl::noStrip);
}

TEST (StripControl, MarkingFollowsWhatTheValueIs)
{
    DoorFixture f;
    auto& t = f.track (0);
    auto before = f.stripRevision (t.id);

    // A listening switch is never part of the session; a row height in a drag is marked
    // by the drag's end.
    f.door.setListening (*t.live, t.id, StripControl::Listening::mono, true);
    f.door.set (t.id, stripRow ("height"), 150, StripControl::Marking::leaveUnmarked);
    EXPECT_TRUE (t.live->mono.load());
    EXPECT_EQ (t.live->view.height.load(), 150);
    EXPECT_FALSE (f.project.isModified());
    EXPECT_GT (f.stripRevision (t.id), before) << "unmarked, yet raised";
    // Taken again so that the last check measures the band and compressor edits and not the height
    // change.
    before = f.stripRevision (t.id);

    f.door.setBand (*t.live, t.id, 2, eqBandFields[2], -4.5);   // gain of band 3
    EXPECT_FLOAT_EQ (t.live->eq.bands[2].gain.load(), -4.5f);
    f.door.setCompressor (*t.live, t.id, compressorFields[1], -30.0);   // threshold
    EXPECT_FLOAT_EQ (t.live->comp.thr.load(), -30.0f);
    f.door.setBand (*t.live, t.id, 4, eqBandFields[2], 3.0);   // no such band
    EXPECT_TRUE (f.project.isModified());
    EXPECT_GT (f.stripRevision (t.id), before);
}

TEST (StripControl, AStripChangedInTheModelRaisesItsRevisionAtTheEditsEnd)
{
    DoorFixture f;
    auto& t = f.track (0);
    const auto other = f.track (1).id;
    f.project.revisions();

    struct Case { const char* what; std::function<void()> edit; bool raises; };
    // None of these edits is made through the door object, yet a changed strip must still raise
    // its revision.
    const Case cases[] = {
        { "role preset, then marked", [&] { applyRolePreset (*t.live, 2); f.project.markModified(); }, true },
        { "automation mode by the first point", [&] { f.project.automation().addAutomationPoint (t.id, 100, -6.0f); }, true },
        { "a marker added", [&] { f.project.markers().addMarker (4800, "uno"); }, false },
    };
    for (const auto& c : cases)
    {
        // The cases share one fixture and run in order, so both revisions are read afresh before
        // each edit.
        const auto before = f.stripRevision (t.id);
        const auto otherBefore = f.stripRevision (other);
        c.edit();
        // Compares whether the revision rose with whether it should: a marker belongs to no strip,
        // so adding one must leave both revisions as they were.
        EXPECT_EQ (f.stripRevision (t.id) > before, c.raises) << c.what;
        EXPECT_EQ (f.stripRevision (other), otherBefore) << c.what;
    }
}
