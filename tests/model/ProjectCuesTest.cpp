/*
 * Exercises the ADR cue operations behind p.cues(), together with the clip and comp edits that cut
 * takes. A cue holds a number, a span in samples, a status and the number of its active take,
 * while its takes are ordinary clips that point back through cueId and takeNo, so a take command
 * has to keep both sides in step. Setup and forced states are written straight into the session
 * through fieldsOf, the command under test then goes through the public interface, and the checks
 * read cues, clips and the depth of the undo stack. Commands that change something are expected to
 * leave one undo step, and those that find nothing to act on leave none.
 */
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// One second in samples. It matches the rate the fixture projects run at, as TakeQueries reads a
// clip of 2 * sec back as 2.0 seconds.
constexpr juce::int64 sec = 48000;

// Positions are in samples. Passing 0 as number asks the project to choose one, while any other
// number used here is kept as given. The id is left alone because addCue returns it.
AdrCue cue (int number, juce::int64 in, juce::int64 out, const char* character = "", const char* dialogue = "")
{
    AdrCue c;
    c.number = number;
    c.in = in;
    c.out = out;
    c.character = character;
    c.dialogue = dialogue;
    return c;
}

// A cue with takes 1..n on tracks 0 and 1, alternating; take n active.
struct TakeFixture
{
    // The clips go straight into the tracks, not through a recording command, so the constructor
    // must itself keep the rule the commands rely on: the active take is unmuted and the others
    // are muted.
    explicit TakeFixture (int takes, int status = CueStatus::Recorded)
    {
        auto& p = *f.project;
        auto c = cue (1, sec, 2 * sec);
        c.status = status;
        // Takes are numbered from 1, so the count is also the number of the last take.
        c.activeTake = takes;
        cueId = p.cues().addCue (c);
        auto a = test::makeAsset ("take", sec);
        for (int t = 1; t <= takes; ++t)
        {
            // The id counter is advanced by hand, so clips made later by a split or a comp cannot
            // collide with these.
            auto clip = test::makeClip (fieldsOf (p).nextClipId++, a, sec, sec);
            clip.cueId = cueId;
            clip.takeNo = t;
            clip.muted = t != takes;
            // Odd takes land on track 1 and even ones on track 0. With three takes, track 0 holds
            // take 2 and track 1 holds takes 1 and 3, so a scan over the tracks meets them out of
            // number order.
            fieldsOf (p).session.tracks[(size_t) (t % 2)].clips.push_back (clip);
        }
        // Drops any step left by addCue, so an undo in a test cannot reach back into the setup.
        fieldsOf (p).undoStack.clear();
    }

    // Searches afresh on each call, which keeps it usable after an undo or an edit that moves
    // clips. Don't hold the returned reference across such a change. When a take is cut into
    // pieces, this gives the first piece in track order. An unknown number throws, so the test
    // fails there.
    Clip& take (int n)
    {
        for (auto& t : fieldsOf (*f.project).session.tracks)
            for (auto& c : t.clips)
                if (c.cueId == cueId && c.takeNo == n)
                    return c;
        throw std::runtime_error ("no take");
    }

    // The cue must still be in the session, since the result of findCue is dereferenced at once.
    AdrCue& theCue() { return *f.project->cues().findCue (cueId); }

    test::PublishingProject f;
    int cueId = 0;
};
} // namespace

TEST (ProjectCues, AddingNumbersAndSorts)
{
    test::PublishingProject f;
    auto& p = *f.project;

    auto seven = cue (7, 5 * sec, 6 * sec);
    p.cues().addCue (seven);
    // With 7 already in use, the automatic number is the highest plus one, 8, although this cue
    // starts earlier and sorts to the front.
    const auto id = p.cues().addCue (cue (0, sec, 2 * sec));
    EXPECT_EQ (p.cues().findCue (id)->number, 8);
    EXPECT_EQ (fieldsOf (p).session.adrCues.front().id, id) << "sorted by in";

    test::PublishingProject g;
    auto& q = *g.project;
    // Missing numbers are filled in list order, before sorting. The first cue finds none in use
    // and gets 1, the second keeps 5, and the third gets 5 + 1 = 6. Sorted by start they then read
    // 5, 6, 1.
    EXPECT_EQ (q.cues().setCues ({ cue (0, 3 * sec, 4 * sec), cue (5, sec, 2 * sec), cue (0, 2 * sec, 3 * sec) }, false), 3);
    std::vector<int> numbers;
    for (auto& c : fieldsOf (q).session.adrCues)
        numbers.push_back (c.number);
    EXPECT_EQ (numbers, (std::vector<int> { 5, 6, 1 })) << "in order of in: 1 s (5), 2 s (6), 3 s (1)";

    const auto depth = q.undoSteps().size();
    // With true the given list replaces the cues already there, so an empty list clears them.
    EXPECT_EQ (q.cues().setCues ({}, true), 0);
    EXPECT_TRUE (q.session().adrCues.empty());
    EXPECT_EQ (q.undoSteps().size(), depth + 1) << "an undo step even for an empty list";
}

TEST (ProjectCues, RemoveEditAndDone)
{
    TakeFixture fx (1);
    auto& p = *fx.f.project;
    const auto other = p.cues().addCue (cue (2, 3 * sec, 4 * sec));
    const auto third = p.cues().addCue (cue (3, 5 * sec, 6 * sec));
    auto depth = p.undoSteps().size();

    // The edit runs as a callback on the stored cue, which lets the project re-sort afterwards.
    // Moving in from 5 s to 0 puts this cue ahead of the one at 1 s.
    p.cues().editCue (third, [] (AdrCue& c) { c.in = 0; c.dialogue = "Ciao"; });
    EXPECT_EQ (fieldsOf (p).session.adrCues.front().id, third) << "re-sorted after the edit";
    p.cues().editCue (999, [] (AdrCue& c) { c.in = 1; });
    // Two editCue calls but one new step: the unknown id 999 changes nothing and records nothing.
    EXPECT_EQ (p.undoSteps().size(), depth + 1);

    // done: only cues with takes count, rejected ones included
    fx.take (1).rejected = true;
    // Set back by hand, so that the approval below is a real change and gets counted.
    fx.theCue().status = CueStatus::ToRecord;
    // Only the fixture's cue counts: other has no takes and 999 does not exist, which makes the
    // result 1 out of three ids.
    EXPECT_EQ (p.cues().setCuesDone ({ fx.cueId, other, 999 }, true), 1);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::Approved);
    depth = p.undoSteps().size();
    EXPECT_EQ (p.cues().setCuesDone ({ fx.cueId }, true), 0) << "already approved";
    EXPECT_EQ (p.undoSteps().size(), depth);

    p.cues().removeCues ({ 998, 999 });
    EXPECT_EQ (p.undoSteps().size(), depth);
    // Two cues go in one call and share a single undo step.
    p.cues().removeCues ({ other, third });
    EXPECT_EQ (p.session().adrCues.size(), 1u);
    EXPECT_EQ (p.undoSteps().size(), depth + 1);
    EXPECT_EQ (fx.take (1).cueId, fx.cueId) << "takes keep their cue";
}

TEST (ProjectCues, MergeKeepsTheEarliestAndFreesTheOthersTakes)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto later = cue (4, 2 * sec, 3 * sec, "Marco", "Seconda");
    later.notes = "urgente";
    later.status = CueStatus::Recorded;
    // The trailing space and the lower case differ from "Marco" on purpose. The merge must see one
    // character in both, yet keep the spelling of the earliest cue, trimmed.
    auto earlier = cue (3, 0, sec, "marco ", "Prima");
    earlier.status = CueStatus::Approved;
    earlier.activeTake = 2;
    const auto laterId = p.cues().addCue (later);
    const auto earlierId = p.cues().addCue (earlier);
    // Has no dialogue or notes and keeps the default status, so it shows that empty texts add no
    // separator and that one cue still to record pulls the merged status down from Approved.
    auto anna = cue (9, 4 * sec, 5 * sec, "Anna");
    const auto annaId = p.cues().addCue (anna);

    auto a = test::makeAsset ("a", sec);
    auto take = test::makeClip (fieldsOf (p).nextClipId++, a, 2 * sec, sec);
    // The take belongs to the cue that will be merged away, which is the case where a clip could
    // be left pointing at a cue that no longer exists.
    take.cueId = laterId;
    take.takeNo = 1;
    take.rating = 4;
    fieldsOf (p).session.tracks[0].clips.push_back (take);
    p.selector().setCurrentCue (laterId);

    const auto depth = p.undoSteps().size();
    // Merging needs at least two cues. One id gives 0 and no undo step.
    EXPECT_EQ (p.cues().mergeCues ({ laterId }), 0);
    EXPECT_EQ (p.undoSteps().size(), depth);

    // The ids are passed with the later cue first, so the survivor is chosen by its start and not
    // by its place in the list.
    EXPECT_EQ (p.cues().mergeCues ({ laterId, earlierId, annaId }), earlierId);
    ASSERT_EQ (p.session().adrCues.size(), 1u);
    auto& m = fieldsOf (p).session.adrCues[0];
    EXPECT_EQ (m.number, 3);
    EXPECT_EQ (m.character, "marco / Anna") << "the first form met stays";
    EXPECT_EQ (m.dialogue, "Prima Seconda");
    EXPECT_EQ (m.notes, "urgente");
    EXPECT_EQ (m.in, 0);
    // The merged span runs from the earliest in to the latest out: the cues cover 0 to 1 s, 2 to 3
    // s and 4 to 5 s, giving 0 to 5 s with the gaps included.
    EXPECT_EQ (m.out, 5 * sec);
    EXPECT_EQ (m.status, (int) CueStatus::ToRecord) << "the least advanced status";
    EXPECT_EQ (m.activeTake, 2);
    // The freed clip loses its cue and take number together, since its old number could clash with
    // a take of the surviving cue. The rating describes the recording itself and stays.
    EXPECT_EQ (p.session().tracks[0].clips[0].cueId, 0);
    EXPECT_EQ (p.session().tracks[0].clips[0].takeNo, 0);
    EXPECT_EQ (p.session().tracks[0].clips[0].rating, 4);
    // The current cue was the one merged away, so the selection must follow to the survivor.
    EXPECT_EQ (p.selection().currentCue, earlierId);
    EXPECT_EQ (p.undoSteps().size(), depth + 1);

    // One undo has to bring back the three cues and also the link from the clip to its cue, as
    // both changed in the same step.
    p.undo();
    EXPECT_EQ (p.session().adrCues.size(), 3u);
    EXPECT_EQ (p.session().tracks[0].clips[0].cueId, laterId);
}

TEST (ProjectCues, TakeQueries)
{
    TakeFixture fx (3);
    auto& p = *fx.f.project;
    fx.take (2).rejected = true;
    fx.take (3).length = 2 * sec;

    EXPECT_EQ (p.cues().countTakes (fx.cueId), 3);
    // 0 is what clips without a cue carry, so it must not be counted as a cue of its own.
    EXPECT_EQ (p.cues().countTakes (0), 0);
    // The highest take number plus one, rejected takes included: 3 + 1 = 4. A cue without clips
    // starts at 1.
    EXPECT_EQ (p.cues().nextTakeNumber (fx.cueId), 4);
    EXPECT_EQ (p.cues().nextTakeNumber (424242), 1);

    // Rows come sorted by take number, although take 2 sits on the first track and is met before
    // takes 1 and 3.
    const auto rows = p.cues().takesForCue (fx.cueId);
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].take, 1);
    EXPECT_EQ (rows[2].take, 3);
    EXPECT_TRUE (rows[1].rejected);
    EXPECT_TRUE (rows[2].active);
    EXPECT_FALSE (rows[0].active);
    EXPECT_DOUBLE_EQ (rows[2].seconds, 2.0);
    EXPECT_TRUE (p.cues().takesForCue (0).empty());
    // Ids come in the same order as the rows, so the two lists can be matched by index.
    EXPECT_EQ (p.cues().takeClipIds (fx.cueId), (std::vector<juce::int64> { rows[0].clipId, rows[1].clipId, rows[2].clipId }));
    // Takes 1 and 3 are both still playable, and a cue with more than one such take is undecided.
    EXPECT_EQ (p.cues().countUndecidedCues(), 1);
}

// A split or a comp cuts a take into clips of one take number: every count of takes, the
// undecided cues' too, counts it once, and the take commands act on all its clips.
TEST (ProjectCues, ATakeCutIntoPiecesIsOneTake)
{
    TakeFixture fx (2);   // take 1 on track 1, take 2 (active) on track 0, both 1 s to 2 s
    auto& p = *fx.f.project;
    // Goes through takes(), which gives one entry per take number, whereas takesForCue() gives one
    // row per clip. The test compares the two to tell pieces from takes.
    const auto takeNumbers = [&] {
        std::vector<int> numbers;
        for (auto& t : p.cues().takes (fx.cueId))
            numbers.push_back (t.take);
        return numbers;
    };

    // Take 1 rejected, take 2 split in two: one take left to play, nothing to decide.
    p.cues().setTakeRejected (fx.cueId, 1, true);
    // Cuts at 1.5 s, the middle of the take. A result of 0 would mean that no new clip was made.
    ASSERT_NE (p.clips().splitClip (fx.take (2).id, sec + sec / 2), 0);
    ASSERT_EQ (p.cues().takesForCue (fx.cueId).size(), 3u) << "one row a clip";
    EXPECT_EQ (p.cues().countTakes (fx.cueId), 2);
    EXPECT_EQ (takeNumbers(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (p.cues().countUndecidedCues(), 0);

    // Take 1 back and comped over the middle: cut in three, still one take; two to choose from.
    p.cues().setTakeRejected (fx.cueId, 1, false);
    // Brings take 1 in from 1.25 s to 1.5 s. It becomes 1 to 1.25 s, 1.25 to 1.5 s and 1.5 to 2 s.
    // The end falls on the existing cut in take 2, which stays in two pieces, so the rows are 3 +
    // 2 = 5.
    p.timeEdits().compRange (p.session().tracks[1].id, fx.take (1).id, sec + sec / 4, sec + sec / 2);
    ASSERT_EQ (p.cues().takesForCue (fx.cueId).size(), 5u);
    EXPECT_EQ (p.cues().countTakes (fx.cueId), 2);
    EXPECT_EQ (takeNumbers(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (p.cues().countUndecidedCues(), 1);

    // Rejecting and rating act on every piece of the take.
    p.cues().setTakeRejected (fx.cueId, 1, true);
    p.cues().setTakeRating (fx.cueId, 2, 4);
    for (auto& row : p.cues().takesForCue (fx.cueId))
    {
        // The row check covers the five clips, so a command that stopped at the first piece of a
        // take would fail here even if the grouped view looked right.
        EXPECT_EQ (row.rejected, row.take == 1) << "clip " << row.clipId;
        EXPECT_EQ (row.rating, row.take == 2 ? 4 : 0) << "clip " << row.clipId;
    }
    auto takes = p.cues().takes (fx.cueId);
    ASSERT_EQ (takes.size(), 2u);
    EXPECT_TRUE (takes[0].rejected);
    EXPECT_FALSE (takes[1].rejected);
    EXPECT_EQ (takes[1].rating, 4);
    EXPECT_TRUE (takes[1].active);
    EXPECT_EQ (p.cues().countUndecidedCues(), 0);

    // One piece of take 1 that is not rejected still plays: the take is not rejected.
    for (auto& c : fieldsOf (p).session.tracks[1].clips)
        if (c.cueId == fx.cueId && c.takeNo == 1 && c.start == sec)
            c.rejected = false;
    EXPECT_FALSE (p.cues().takes (fx.cueId)[0].rejected);
    // Take 1 is playable again through that one piece, so the cue is back to two candidates and
    // counts as undecided.
    EXPECT_EQ (p.cues().countUndecidedCues(), 1);

    // TIENI QUESTO on take 2 rejects every piece of take 1.
    p.cues().keepTake (fx.cueId, 2);
    takes = p.cues().takes (fx.cueId);
    EXPECT_TRUE (takes[0].rejected);
    EXPECT_FALSE (takes[1].rejected);
    EXPECT_EQ (p.cues().countUndecidedCues(), 0);
}

TEST (ProjectCues, KeepTakeDecidesTheCue)
{
    // Starting from ToRedo shows that keeping a take also resets the status to Recorded, which a
    // cue already at Recorded could not show.
    TakeFixture fx (3, CueStatus::ToRedo);
    auto& p = *fx.f.project;
    EXPECT_EQ (p.cues().countUndecidedCues(), 1);

    p.cues().keepTake (fx.cueId, 2);
    EXPECT_EQ (p.cues().countUndecidedCues(), 0);
    for (int t : { 1, 3 })
    {
        EXPECT_TRUE (fx.take (t).rejected);
        EXPECT_TRUE (fx.take (t).muted);
    }
    // Take 2 began muted because take 3 was active, so keeping it has to unmute it as well as
    // silence the others.
    EXPECT_FALSE (fx.take (2).muted);
    EXPECT_EQ (fx.theCue().activeTake, 2);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::Recorded);
}

TEST (ProjectCues, RejectingTheActiveTakePicksTheBestRemaining)
{
    TakeFixture fx (2);
    auto& p = *fx.f.project;
    // Ratings are set by hand to control which take is preferred when the active one drops out.
    fx.take (1).rating = 5;
    fx.take (2).rating = 4;

    p.cues().setTakeRejected (fx.cueId, 2, true);
    EXPECT_EQ (fx.theCue().activeTake, 1);
    EXPECT_FALSE (fx.take (1).muted) << "the new active take sounds";
    EXPECT_TRUE (fx.take (2).muted);

    p.cues().setTakeRejected (fx.cueId, 2, false);
    EXPECT_EQ (fx.theCue().activeTake, 1) << "restoring leaves the active take";
    EXPECT_FALSE (fx.take (2).rejected);
    EXPECT_TRUE (fx.take (2).muted) << "restoring does not unmute";

    // Take 2 was restored above, so rejecting take 1 first hands the active role to take 2. Only
    // the next rejection leaves nothing playable and brings activeTake to 0.
    p.cues().setTakeRejected (fx.cueId, 1, true);
    p.cues().setTakeRejected (fx.cueId, 2, true);
    EXPECT_EQ (fx.theCue().activeTake, 0);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::ToRecord) << "no playable take left";

    // Forced to a status other than Recorded, so the restore below has to set it.
    fx.theCue().status = CueStatus::ToRedo;
    p.cues().setTakeRejected (fx.cueId, 1, false);
    EXPECT_EQ (fx.theCue().activeTake, 1) << "restored with no active take: it becomes active";
    EXPECT_FALSE (fx.take (1).muted);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::Recorded);
}

TEST (ProjectCues, ApprovingAndRating)
{
    TakeFixture fx (2);
    auto& p = *fx.f.project;
    fx.take (1).rejected = true;

    auto depth = p.undoSteps().size();
    // An unknown take number, take 0 and an unknown cue must each be turned away before an undo
    // step is pushed.
    p.cues().setTakeApproved (fx.cueId, 7, true);
    p.cues().setTakeApproved (fx.cueId, 0, true);
    p.cues().setTakeApproved (999, 1, true);
    EXPECT_EQ (p.undoSteps().size(), depth) << "no such take: nothing";

    // Approving a rejected, inactive take does everything in one step: it lifts the rejection,
    // makes the take active, swaps the mutes and sets the cue to Approved.
    p.cues().setTakeApproved (fx.cueId, 1, true);
    EXPECT_FALSE (fx.take (1).rejected);
    EXPECT_FALSE (fx.take (1).muted);
    EXPECT_TRUE (fx.take (2).muted);
    EXPECT_EQ (fx.theCue().activeTake, 1);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::Approved);
    EXPECT_EQ (p.undoSteps().size(), depth + 1);

    p.undo();
    EXPECT_TRUE (fx.take (1).rejected);
    EXPECT_EQ (fx.theCue().activeTake, 2);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::Recorded);

    // Withdrawing an approval from a cue that is only Recorded must not push it back any further.
    p.cues().setTakeApproved (fx.cueId, 2, false);
    EXPECT_EQ (fx.theCue().status, (int) CueStatus::Recorded);

    struct Case { int given, stored; };
    // Ratings are clamped to 0 to 5: 9 is stored as 5, -1 as 0, and 3 passes unchanged.
    for (auto c : { Case { 9, 5 }, Case { -1, 0 }, Case { 3, 3 } })
    {
        p.cues().setTakeRating (fx.cueId, 2, c.given);
        EXPECT_EQ (fx.take (2).rating, c.stored) << c.given;
    }
    depth = p.undoSteps().size();
    p.cues().setTakeRating (fx.cueId, 5, 3);
    EXPECT_EQ (p.undoSteps().size(), depth);

    p.cues().setActiveTake (fx.cueId, 9);
    EXPECT_TRUE (fx.take (1).muted);
    EXPECT_TRUE (fx.take (2).muted) << "a number no clip carries mutes every take";
}

TEST (ProjectCues, DeletingTakes)
{
    struct Case { int takes; int status; int afterActive; int afterStatus; };
    const Case cases[] = {
        { 3, CueStatus::Recorded, 2, CueStatus::Recorded },   // equal ratings: the one before becomes active
        { 1, CueStatus::Recorded, 0, CueStatus::ToRecord },
        { 1, CueStatus::Approved, 0, CueStatus::Approved },
    };
    for (auto& c : cases)
    {
        TakeFixture fx (c.takes, c.status);
        auto& p = *fx.f.project;
        // The deleted take is the last one, which the fixture made active, so a replacement must
        // be found each time.
        p.cues().deleteTake (fx.cueId, c.takes);
        EXPECT_EQ (p.cues().countTakes (fx.cueId), c.takes - 1);
        EXPECT_EQ (fx.theCue().activeTake, c.afterActive) << c.takes << " takes";
        EXPECT_EQ (fx.theCue().status, c.afterStatus) << c.takes << " takes";
        // Skipped when no take is left, as take() throws for a number that no clip carries.
        if (c.afterActive > 0)
            EXPECT_FALSE (fx.take (c.afterActive).muted);
    }

    TakeFixture fx (3);
    auto& p = *fx.f.project;
    fx.take (1).rejected = true;
    fx.take (3).rejected = true;
    auto loose = test::makeClip (fieldsOf (p).nextClipId++, fx.take (2).asset, 0, 10);
    loose.rejected = true;   // not a take: stays
    fieldsOf (p).session.tracks[3].clips.push_back (loose);
    // 0 sets no limit to one cue: takes 1 and 3 go although their cue has another id. Being
    // rejected is not enough, a clip must also belong to a cue.
    EXPECT_EQ (p.cues().deleteRejectedTakes (0), 2);
    EXPECT_EQ (p.cues().countTakes (fx.cueId), 1);
    EXPECT_EQ (p.session().tracks[3].clips.size(), 1u);
    EXPECT_EQ (p.cues().deleteRejectedTakes (0), 0);
    // A single undo reaches the deletion, which also shows that the second call, having removed
    // nothing, recorded no step.
    p.undo();
    EXPECT_EQ (p.cues().countTakes (fx.cueId), 3);
}

TEST (ProjectCues, DeletingMutedClipsOfATrack)
{
    TakeFixture fx (3);
    auto& p = *fx.f.project;
    auto& t = fieldsOf (p).session.tracks[1];   // takes 1 and 3, take 1 muted
    EXPECT_EQ (p.clips().deleteMutedClips (t.id), 1);
    EXPECT_EQ (p.clips().deleteMutedClips (t.id), 0);

    auto& other = fieldsOf (p).session.tracks[0];   // take 2, muted
    other.locked = true;
    EXPECT_EQ (p.clips().deleteMutedClips (other.id), 0);
    // Unlocked again, so that the frozen audio set next is the only thing that can hold the
    // deletion back.
    other.locked = false;
    other.frozen = test::makeAsset ("f", 10);
    EXPECT_EQ (p.clips().deleteMutedClips (other.id), 0);
    EXPECT_EQ (p.clips().deleteMutedClips (999), 0);
    EXPECT_EQ (other.clips.size(), 1u);
}

// Pins the Italian text for status numbers 0 to 3, so reordering the statuses would show up here.
TEST (ProjectCues, StatusLabels)
{
    EXPECT_EQ (CueStatus::label (0), "Da registrare");
    EXPECT_EQ (CueStatus::label (1), "Registrato");
    EXPECT_EQ (CueStatus::label (2), "Approvato");
    EXPECT_EQ (CueStatus::label (3), "Da rifare");
}

namespace
{
// What a take operation can change: the cue's active take and status, and every take's flags.
struct CueState
{
    int activeTake = 0, status = 0;
    // One entry per clip, not per take, so a take cut into pieces would appear several times.
    std::vector<std::tuple<int, bool, bool, int>> takes;   // take, muted, rejected, rating
    bool operator== (const CueState& o) const { return activeTake == o.activeTake && status == o.status && takes == o.takes; }
};

// Copies plain values out of the session, so the result stays valid and comparable after undo or
// redo. A cue that is not found leaves activeTake and status at 0.
CueState stateOf (Project& p, int cueId)
{
    CueState s;
    if (auto* c = p.cues().findCue (cueId))
    {
        s.activeTake = c->activeTake;
        s.status = c->status;
    }
    for (auto& t : fieldsOf (p).session.tracks)
        for (auto& c : t.clips)
            if (c.cueId == cueId)
                s.takes.emplace_back (c.takeNo, c.muted, c.rejected, c.rating);
    // Sorting makes the comparison independent of clip order in the tracks, and puts take 1 at
    // index 0, which the checks below rely on.
    std::sort (s.takes.begin(), s.takes.end());
    return s;
}
} // namespace

TEST (ProjectCues, EveryTakeStepIsUndoneExactly)
{
    TakeFixture fx (3);
    auto& p = *fx.f.project;
    const int cue = fx.cueId;

    struct Step { const char* name; std::function<void()> run; std::function<void (const CueState&)> check; };
    // The steps form a chain, each starting from the state left by the one before. Ratings 5 and 0
    // make take 1 the best when take 3 is rejected, and keeping take 3 rejects takes 1 and 2, so
    // deleting it leaves no active take.
    const Step steps[] = {
        { "rate take 1 with 9", [&] { p.cues().setTakeRating (cue, 1, 9); },
          [] (const CueState& s) { EXPECT_EQ (std::get<3> (s.takes[0]), 5); } },
        { "rate take 2 with -1", [&] { p.cues().setTakeRating (cue, 2, -1); },
          [] (const CueState& s) { EXPECT_EQ (std::get<3> (s.takes[1]), 0); } },
        { "reject the active take 3", [&] { p.cues().setTakeRejected (cue, 3, true); },
          [] (const CueState& s) { EXPECT_EQ (s.activeTake, 1) << "the best rated remaining plays"; } },
        { "restore take 3", [&] { p.cues().setTakeRejected (cue, 3, false); },
          [] (const CueState& s) { EXPECT_EQ (s.activeTake, 1); EXPECT_TRUE (std::get<1> (s.takes[2])); } },
        { "approve rejected-then-restored take 2", [&] { p.cues().setTakeApproved (cue, 2, true); },
          [] (const CueState& s) { EXPECT_EQ (s.activeTake, 2); EXPECT_EQ (s.status, (int) CueStatus::Approved); } },
        { "keep take 3", [&] { p.cues().keepTake (cue, 3); },
          [] (const CueState& s) { EXPECT_EQ (s.activeTake, 3); EXPECT_TRUE (std::get<2> (s.takes[0])); } },
        { "delete the active take", [&] { p.cues().deleteTake (cue, 3); },
          [] (const CueState& s) { EXPECT_EQ (s.takes.size(), 2u); EXPECT_EQ (s.activeTake, 0) << "the others are rejected"; } },
    };

    for (auto& step : steps)
    {
        const auto before = stateOf (p, cue);
        const auto depth = p.undoSteps().size();
        step.run();
        const auto after = stateOf (p, cue);
        step.check (after);
        // Holds for rating take 2 with -1 as well: the stored rating is 0 before and after, yet
        // the command still records a step.
        EXPECT_EQ (p.undoSteps().size(), depth + 1) << step.name;

        p.undo();
        EXPECT_TRUE (stateOf (p, cue) == before) << step.name << ": undo gives back the previous state";
        // Besides testing redo, this puts the session back into the state that the next step
        // expects.
        p.redo();
        EXPECT_TRUE (stateOf (p, cue) == after) << step.name << ": redo";
    }
}
