/*
 * Checks that undo and redo of a Project put the edit data back and leave alone what lies outside
 * it, such as faders and view state. Edits are written straight into the session through fieldsOf,
 * so a test has to keep the order of a real edit itself: pushUndo first, which stores the state
 * before the change, then the change, then commit, which publishes. Publishing happens inside the
 * call, while change messages arrive only once the message loop runs, so tests that count messages
 * pump the loop before they look.
 */
#include "model/EditScope.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Three tracks (one with two versions), clips, two cues and markers.
void fill (Project& p)
{
    auto a = test::makeAsset ("a", 96000);
    // newSession (false) brings no tracks of its own: the three made below are the whole list, and
    // a later test counts on exactly 3.
    p.newSession (false);
    for (int i = 0; i < 3; ++i)
        p.tracks().createTrack();

    auto& tracks = fieldsOf (p).session.tracks;
    // Ids come from the project's own counters, so that a clip, cue or marker the project makes
    // later does not get the same one.
    tracks[0].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, a, 0, 48000));
    tracks[0].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, a, 48000, 48000));
    tracks[1].clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, a, 1000, 2000));
    tracks[2].versions.push_back ({ 1, "Take A", { test::makeClip (fieldsOf (p).nextClipId++, a, 0, 10) } });
    tracks[2].versions.push_back ({ 2, "Take B", {} });
    tracks[2].activeVersion = 2;

    AdrCue c1, c2;
    c1.id = fieldsOf (p).nextCueId++;
    c1.number = 1;
    c2.id = fieldsOf (p).nextCueId++;
    c2.number = 2;
    fieldsOf (p).session.adrCues = { c1, c2 };

    Marker m;
    m.id = fieldsOf (p).nextMarkerId++;
    m.pos = 100;
    fieldsOf (p).session.markers.push_back (m);
}
} // namespace

TEST (ProjectUndo, RestoresClipsCuesAndMarkersButNotFaders)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    fill (p);

    p.pushUndo();
    fieldsOf (p).session.tracks[0].clips[0].gainDb = -9.0f;
    fieldsOf (p).session.tracks[1].clips.clear();
    fieldsOf (p).session.adrCues.pop_back();
    fieldsOf (p).session.markers[0].pos = 500;
    // Volume and mute are atomics behind the track's live pointer, outside the data that undo puts
    // back, so the values stored here must outlast it.
    fieldsOf (p).session.tracks[0].live->volumeDb.store (-20.0f);
    fieldsOf (p).session.tracks[0].live->mute.store (true);
    fieldsOf (p).session.master->volumeDb.store (-3.0f);
    p.commit();

    p.undo();
    auto& s = fieldsOf (p).session;
    EXPECT_EQ (s.tracks[0].clips[0].gainDb, 0.0f);
    EXPECT_EQ (s.tracks[1].clips.size(), 1u);
    EXPECT_EQ (s.adrCues.size(), 2u);
    EXPECT_EQ (s.markers[0].pos, 100);
    EXPECT_EQ (s.tracks[2].versions.size(), 2u);
    EXPECT_EQ (s.tracks[0].live->volumeDb.load(), -20.0f) << "faders are not undone";
    EXPECT_TRUE (s.tracks[0].live->mute.load());
    EXPECT_EQ (s.master->volumeDb.load(), -3.0f);

    p.redo();
    EXPECT_EQ (p.session().tracks[0].clips[0].gainDb, -9.0f);
    EXPECT_TRUE (p.session().tracks[1].clips.empty());
    EXPECT_EQ (p.session().adrCues.size(), 1u);
    // Undo moved the single step to the redo side and redo moved it back, so the counts end at 1
    // and 0.
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_TRUE (p.redoSteps().empty());
}

TEST (ProjectUndo, StackKeepsHundredLevelsAndPushClearsRedo)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    fill (p);

    for (int i = 0; i < 101; ++i)
    {
        fieldsOf (p).session.markers[0].pos = i;   // the copy pushed now holds pos i
        p.pushUndo();
    }
    // 101 pushes meet a limit of 100: copies with pos 0 to 100 were made and the one with 0 fell
    // off the front.
    ASSERT_EQ (p.undoSteps().size(), 100u);
    EXPECT_EQ (fieldsOf (p).undoStack.front().markers()[0].pos, 1) << "the oldest copy (pos 0) is gone";
    EXPECT_EQ (fieldsOf (p).undoStack.back().markers()[0].pos, 100);

    p.undo();
    p.undo();
    // From 100 steps, two undos leave 98 and 2 to redo; one redo makes that 99 and 1, and the new
    // push must drop the 1.
    EXPECT_EQ (p.redoSteps().size(), 2u);
    p.redo();
    EXPECT_EQ (p.undoSteps().size(), 99u);
    p.pushUndo();
    EXPECT_TRUE (p.redoSteps().empty());
}

TEST (ProjectUndo, EmptyStacksChangeNothingAndSendNoMessage)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    fill (p);
    fieldsOf (p).modified = false;
    // Whatever fill posted is delivered before the counter is attached; otherwise it could be
    // counted as coming from undo or redo.
    ASSERT_TRUE (test::runPostedMessageChain());

    const auto publishedBefore = fixture.published.size();
    test::ChangeCounter changes (p);
    p.undo();
    p.redo();
    // A change message would arrive later, not inside undo, so a count of 0 proves something only
    // after the loop has run.
    ASSERT_TRUE (test::runPostedMessageChain());

    EXPECT_EQ (changes.count, 0);
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (fixture.published.size(), publishedBefore);
    EXPECT_EQ (p.session().tracks.size(), 3u);
}

TEST (ProjectUndo, KeepsLockHideAndCollapseAsTheyAreNow)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    fill (p);
    fieldsOf (p).session.trackGroups.push_back ({ 1, "Dialoghi", false });

    p.pushUndo();
    fieldsOf (p).session.tracks[0].name = "edited";
    p.commit();

    // No pushUndo comes before these flags, so the newest step is still the rename and undo takes
    // back only that.
    fieldsOf (p).session.tracks[0].locked = true;
    fieldsOf (p).session.tracks[1].hidden = true;
    fieldsOf (p).session.trackGroups[0].collapsed = true;
    p.commitViewState();

    p.undo();
    EXPECT_EQ (p.session().tracks[0].name, "Audio 1");
    EXPECT_TRUE (p.session().tracks[0].locked);
    EXPECT_TRUE (p.session().tracks[1].hidden);
    EXPECT_TRUE (p.session().trackGroups[0].collapsed);

    // The track was locked when undo ran. Unlocking it here tells a redo that keeps the present
    // flag from one that brings back an old true.
    fieldsOf (p).session.tracks[0].locked = false;
    p.redo();
    EXPECT_EQ (p.session().tracks[0].name, "edited");
    EXPECT_FALSE (p.session().tracks[0].locked);
}

TEST (ProjectUndo, UndoEndsLikeCommit)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    fill (p);

    p.pushUndo();
    const auto removed = p.session().tracks[0].clips[1].id;
    p.selector().setSelectedClips ({ removed });
    fieldsOf (p).session.tracks[0].clips.pop_back();
    p.commit();
    EXPECT_TRUE (p.selection().clips.empty()) << "commit prunes the selection";

    // Cleared by hand after the commit, so that a true below can come only from undo.
    fieldsOf (p).modified = false;
    const auto publishedBefore = fixture.published.size();
    test::ChangeCounter changes (p);
    p.undo();
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (fixture.published.size(), publishedBefore + 1);
    EXPECT_EQ (fixture.published.back()->tracks[0].clips.size(), 2u);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return changes.count > 0; }, 30000));
}

// Scopes nest: the inner edits, and pushUndo / commit called inside, join the outermost,
// which leaves one undo step and publishes once; an outer scope that finds nothing to do
// leaves nothing.
TEST (ProjectUndo, NestedEditsAreOneStep)
{
    test::PublishingProject f;
    auto& p = *f.project;
    test::ChangeCounter changes (p);
    const auto undoBefore = p.undoSteps().size();
    const auto publishedBefore = f.published.size();
    const auto tracksBefore = p.session().tracks.size();

    {
        EditScope outer (p);
        const int marker = p.markers().addMarker (100, "uno");   // a scope of its own, joined
        p.tracks().addTrack();
        p.markers().renameMarkers ({ { marker, "due" } });      // pushUndo and commit by hand, joined
        {
            EditScope inner (p);
            // Each scope answers for its own changes: the outer one has already changed the
            // project, yet the inner one starts out false.
            EXPECT_FALSE (inner.hasChanged());
            // change comes before the edit, since the first change in a nest is what pushes the
            // copy of the old state.
            inner.change();
            EXPECT_TRUE (inner.hasChanged());
            fieldsOf (p).session.markers[0].name = "primo";
        }
        EXPECT_EQ (p.undoSteps().size(), undoBefore + 1) << "the first change pushed the one copy";
        EXPECT_EQ (f.published.size(), publishedBefore) << "nothing published before the outer scope ends";
    }

    EXPECT_EQ (p.undoSteps().size(), undoBefore + 1);
    EXPECT_EQ (f.published.size(), publishedBefore + 1);
    EXPECT_TRUE (p.isModified());
    p.undo();
    EXPECT_TRUE (p.session().markers.empty());
    EXPECT_EQ (p.session().tracks.size(), tracksBefore) << "one undo takes back every inner edit";

    fieldsOf (p).modified = false;
    const auto published = f.published.size();
    {
        EditScope outer (p);
        p.markers().removeMarker (12345);   // finds nothing
    }
    EXPECT_EQ (f.published.size(), published);
    EXPECT_FALSE (p.isModified());
    // The counter has been attached since the start, but the messages of the edits above reach it
    // only now that the loop runs.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return changes.count > 0; }, 30000));
}
