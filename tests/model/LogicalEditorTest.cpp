// The logical editor's matcher and batch action on a project of WAV clips written by the
// test: tracks Dialoghi, Effetti and a locked one, cues with characters, clips rated,
// muted, short and long.

#include "model/LogicalCondition.h"
#include "model/Project.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using namespace vesk::test;

namespace
{
// Samples in a second at 48 kHz, the unit of the starts and lengths below.
constexpr juce::int64 second = 48000;

/** Clip 1 Marco_take1 (1 s at 0, cue of MARCO, 3 stars) and clip 2 Anna_take1 (0.3 s at 2 s,
    muted, cue of ANNA) on Dialoghi; clip 3 Porta (0.6 s at 1 s, +23 dB, 60 ms fades possible)
    on Effetti; clip 4 Marco_take2 (0.2 s at 0, muted, 3 stars) on the locked track Bloccata. */
struct ClipsFixture
{
    // Fills the session directly through fieldsOf, past the project's own editing methods, and so
    // has to set by hand what those would keep up: the next free id, the undo list and the
    // modified flag. It relies on the project already having three tracks.
    ClipsFixture()
    {
        auto& p = project();
        fieldsOf (p).session.tracks[0].name = "Dialoghi";
        fieldsOf (p).session.tracks[1].name = "Effetti";
        fieldsOf (p).session.tracks[2].name = "Bloccata";
        // The cues come first because the clips store the ids that these calls return.
        const auto marco = addSecondsCue (p, 1, 0.0, 1.0, "MARCO");
        const auto anna = addSecondsCue (p, 2, 2.0, 3.0, "ANNA");

        auto& dialoghi = fieldsOf (p).session.tracks[0].clips;
        dialoghi.push_back (makeClip (1, wavAsset (fixture.formats, "Marco_take1", second, 1), 0, second));
        dialoghi.back().cueId = marco;
        dialoghi.back().rating = 3;
        // Multiplied before dividing, so that the integer result is exact: 14400 samples.
        dialoghi.push_back (makeClip (2, wavAsset (fixture.formats, "Anna_take1", second, 2), 2 * second, 3 * second / 10));
        dialoghi.back().cueId = anna;
        dialoghi.back().muted = true;
        fieldsOf (p).session.tracks[1].clips.push_back (makeClip (3, wavAsset (fixture.formats, "Porta", second, 3), second, 6 * second / 10));
        // One dB below the +24 limit of the batch action, so that adding 3 dB runs into it.
        fieldsOf (p).session.tracks[1].clips.back().gainDb = 23.0f;
        auto& locked = fieldsOf (p).session.tracks[2];
        locked.clips.push_back (makeClip (4, wavAsset (fixture.formats, "Marco_take2", second, 4), 0, second / 5));
        locked.clips.back().muted = true;
        locked.clips.back().rating = 3;
        locked.locked = true;
        // One above the highest id used here, so that a clip made later cannot share an id with
        // these.
        fieldsOf (p).nextClipId = 5;
        // Every test starts with no undo step and an unmodified project, so the counts it checks
        // come from its own actions.
        fieldsOf (p).undoStack.clear();
        fieldsOf (p).modified = false;
    }

    Project& project() { return *fixture.project; }
    // The pointer is dereferenced unchecked, so the clip must exist. Where one may have been
    // deleted, the tests ask findClip first.
    Clip& clip (juce::int64 id) { return *writableClip (project(), id); }

    // The ids come back in track order, and within a track in clip order; the expected lists are
    // compared with that order.
    std::vector<juce::int64> find (std::vector<LogicalCondition> conditions)
    {
        return findClipsMatching (project(), conditions);
    }

    // Also supplies the formats that wavAsset needs while the constructor runs.
    PublishingProject fixture;
};

using Ids = std::vector<juce::int64>;
} // namespace

// The lists are indexed by the enum values. The sizes catch a value added without a name, and the
// sampled entries catch names that have shifted against the enum.
TEST (LogicalEditor, NameListsFollowTheEnums)
{
    EXPECT_EQ (logicalFieldNames().size(), (int) numLogicalFields);
    EXPECT_EQ (logicalFieldNames()[fieldMuted], "Silenziato (1 si, 0 no)");
    EXPECT_EQ (logicalOperatorNames().size(), (int) numLogicalOps);
    EXPECT_EQ (logicalOperatorNames()[opLess], "e' minore di");
    EXPECT_EQ (logicalActionNames().size(), (int) numClipActions);
    EXPECT_EQ (logicalActionNames()[actionSetFades], "Imposta le dissolvenze (ms)");
    EXPECT_EQ (logicalActionNames()[actionReject], "Scarta il take");
}

// A clip is found only if it meets all the conditions, so an empty list finds every clip. Finding
// ignores the lock: clip 4 appears in the results although its track is locked.
TEST (LogicalEditor, ConditionsFindTheClipsThatMeetThemAll)
{
    ClipsFixture t;
    struct Case
    {
        const char* name;
        std::vector<LogicalCondition> conditions;
        Ids found;
    };
    // Numbers may be typed with a comma or a point, and durations and positions are in seconds.
    // Equality has a tolerance: 0.3004 differs from the 0.3 s of clip 2 by 0.4 ms and matches.
    // Text compares without regard to case. "inf" counts as 0, so "position below inf" finds
    // nothing; taken as infinity it would find all four clips. A field or operator outside its
    // enum matches no clip.
    const Case cases[] = {
        { "shorter than 0,4 s", { { fieldDuration, opLess, "0,4" } }, { 2, 4 } },
        { "length equal within half a millisecond", { { fieldDuration, opEquals, "0.3004" } }, { 2 } },
        { "file name contains, ignoring case", { { fieldFileName, opContains, "marco" } }, { 1, 4 } },
        { "empty contains", { { fieldFileName, opContains, "" } }, { 1, 2, 3, 4 } },
        { "file name equal", { { fieldFileName, opEquals, "PORTA" } }, { 3 } },
        { "text is never greater", { { fieldFileName, opGreater, "a" } }, {} },
        { "track name equal", { { fieldTrackName, opEquals, "dialoghi" } }, { 1, 2 } },
        { "character; clips without a cue fail", { { fieldCharacter, opContains, "" } }, { 1, 2 } },
        { "character equal", { { fieldCharacter, opEquals, "Anna" } }, { 2 } },
        { "three stars", { { fieldRating, opEquals, "3" } }, { 1, 4 } },
        { "muted", { { fieldMuted, opEquals, "1" } }, { 2, 4 } },
        { "gain above 20 dB", { { fieldGain, opGreater, "20" } }, { 3 } },
        { "position after 0,5 s", { { fieldPosition, opGreater, "0,5" } }, { 2, 3 } },
        { "a value that is no number reads as 0", { { fieldPosition, opEquals, "inizio" } }, { 1, 4 } },
        { "\"nan\" reads as 0", { { fieldPosition, opEquals, "nan" } }, { 1, 4 } },
        { "\"inf\" reads as 0", { { fieldPosition, opLess, "inf" } }, {} },
        { "both conditions", { { fieldTrackName, opEquals, "Dialoghi" }, { fieldDuration, opLess, "0,5" } }, { 2 } },
        { "field out of range", { { numLogicalFields, opContains, "" } }, {} },
        { "operator out of range", { { fieldDuration, numLogicalOps, "1" } }, {} },
        { "no condition", {}, { 1, 2, 3, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (t.find (c.conditions), c.found) << c.name;

    // A clip without audio has no file name.
    t.clip (3).asset = nullptr;
    // An empty text is contained in any name, so clip 3 can fail only because it has no name at
    // all.
    EXPECT_EQ (t.find ({ { fieldFileName, opContains, "" } }), (Ids { 1, 2, 4 }));
}

TEST (LogicalEditor, ActionsChangeTheClipsOfEditableTracksInOneUndoStep)
{
    // count is the number of clips the action reports as handled, which leaves out locked ones.
    // took looks at the result afterwards; it is null for the fades, which have a branch of their
    // own in the loop.
    struct Case
    {
        const char* name;
        Ids ids;
        ClipAction action;
        double value;
        int count;
        std::function<bool (ClipsFixture&)> took;
    };
    // The limits at work: 23 + 3 = 26 dB becomes 24, 0 - 100 becomes -60, 7 stars become 5, and
    // 2.6 stars round to 3. Clips are counted because the action applies to them, even if nothing
    // changes: clip 2 is muted already, and muting 1 and 2 still gives 2.
    const Case cases[] = {
        { "add 3 dB to +23 dB", { 3 }, actionAddGain, 3.0, 1, [] (ClipsFixture& t) { return t.clip (3).gainDb == 24.0f; } },
        { "add -100 dB", { 1 }, actionAddGain, -100.0, 1, [] (ClipsFixture& t) { return t.clip (1).gainDb == -60.0f; } },
        { "set the gain", { 1, 2 }, actionSetGain, 30.0, 2,
          [] (ClipsFixture& t) { return t.clip (1).gainDb == 24.0f && t.clip (2).gainDb == 24.0f; } },
        { "fades of 50 ms on a 60 ms clip, then of -1 ms", { 3 }, actionSetFades, 50.0, 1, nullptr },
        { "rate 7 stars", { 2 }, actionRate, 7.0, 1, [] (ClipsFixture& t) { return t.clip (2).rating == 5; } },
        { "rate 2,6 stars", { 2 }, actionRate, 2.6, 1, [] (ClipsFixture& t) { return t.clip (2).rating == 3; } },
        { "mute; a muted clip counts too", { 1, 2 }, actionMute, 0.0, 2,
          [] (ClipsFixture& t) { return t.clip (1).muted && t.clip (2).muted; } },
        { "unmute", { 2 }, actionUnmute, 0.0, 1, [] (ClipsFixture& t) { return ! t.clip (2).muted; } },
        { "reject", { 1 }, actionReject, 0.0, 1, [] (ClipsFixture& t) { return t.clip (1).rejected; } },
        { "a locked clip among them is left as it is", { 1, 4 }, actionSetGain, -6.0, 1,
          [] (ClipsFixture& t) { return t.clip (1).gainDb == -6.0f && t.clip (4).gainDb == 0.0f; } },
        { "delete", { 1, 3 }, actionDelete, 0.0, 2,
          [] (ClipsFixture& t) {
              // Clip 2 was selected and is not deleted, yet the selection is empty afterwards:
              // deleting clears it as a whole.
              return t.project().findClip (1) == nullptr && t.project().findClip (3) == nullptr && t.project().findClip (2) != nullptr
                  && t.project().selection().clips.empty();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new project for each case, so that every expected value starts from the same clips.
        ClipsFixture t;
        // Differs from the ids of every case, so an action that used the selection in place of the
        // ids it is given would show.
        t.project().selector().setSelectedClips ({ 2, 4 });
        if (c.action == actionSetFades)
        {
            // Shortened to 60 ms, or 2880 samples. Two fades of 50 ms would overlap, so each is
            // cut to half the clip, 30 ms or 1440 samples.
            t.clip (3).length = 60 * second / 1000;
            EXPECT_EQ (t.project().clips().applyClipAction (c.ids, c.action, c.value), c.count);
            EXPECT_EQ (t.clip (3).fadeIn, 30 * second / 1000);
            EXPECT_EQ (t.clip (3).fadeOut, 30 * second / 1000);
            // A negative time becomes 0, and it is a second action, hence the two undo steps
            // below.
            EXPECT_EQ (t.project().clips().applyClipAction (c.ids, c.action, -1.0), c.count);
            EXPECT_EQ (t.clip (3).fadeIn, 0);
            EXPECT_EQ (t.clip (3).fadeOut, 0);
            EXPECT_EQ (t.project().undoSteps().size(), 2u);
            continue;
        }
        // A copy, not a reference, so that it still holds the old state after the action and its
        // undo.
        const auto before = t.project().session().tracks;
        EXPECT_EQ (t.project().clips().applyClipAction (c.ids, c.action, c.value), c.count);
        EXPECT_TRUE (c.took (t));
        EXPECT_EQ (t.project().undoSteps().size(), 1u);
        EXPECT_TRUE (t.project().isModified());

        // One undo reverts the whole action.
        t.project().undo();
        // Compared index by index, so a deleted clip must come back at its old place in its track
        // and not merely somewhere in it.
        for (size_t i = 0; i < before.size(); ++i)
        {
            const auto& clips = t.project().session().tracks[i].clips;
            // Fatal, because the loop below uses one index for both lists.
            ASSERT_EQ (clips.size(), before[i].clips.size());
            for (size_t j = 0; j < clips.size(); ++j)
            {
                EXPECT_EQ (clips[j].id, before[i].clips[j].id);
                EXPECT_EQ (clips[j].gainDb, before[i].clips[j].gainDb);
                EXPECT_EQ (clips[j].muted, before[i].clips[j].muted);
                EXPECT_EQ (clips[j].rating, before[i].clips[j].rating);
                EXPECT_EQ (clips[j].rejected, before[i].clips[j].rejected);
            }
        }
    }
}

// Two ways to have nothing to do, a locked track and ids that match no clip, must leave no trace:
// no undo step, no modified flag, nothing published. Selecting is the exception that accepts
// locked clips.
TEST (LogicalEditor, LockedClipsAreOnlySelectedAndNothingFoundChangesNothing)
{
    ClipsFixture t;
    auto& p = t.project();
    const auto published = t.fixture.published.size();

    // Depends on the order of the enum: starting at actionMute has to leave out actionSelect,
    // which does accept a locked clip and would not return 0. The value 5.0 differs from the
    // clip's gain of 0 dB and its 3 stars, so a change would be seen.
    for (int action = actionMute; action < numClipActions; ++action)
    {
        EXPECT_EQ (p.clips().applyClipAction ({ 4 }, (ClipAction) action, 5.0), 0) << action;
        // Tested before the lines below, which dereference the clip.
        EXPECT_NE (p.findClip (4), nullptr) << action;
        EXPECT_TRUE (t.clip (4).muted) << action;
        EXPECT_EQ (t.clip (4).gainDb, 0.0f) << action;
        EXPECT_EQ (t.clip (4).rating, 3) << action;
        EXPECT_FALSE (t.clip (4).rejected) << action;
    }
    EXPECT_EQ (p.clips().applyClipAction ({}, actionMute, 0.0), 0);
    EXPECT_EQ (p.clips().applyClipAction ({ 99 }, actionMute, 0.0), 0) << "no such clip";
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (t.fixture.published.size(), published);

    // Select takes locked clips too, replaces the selection, and is no edit.
    p.selector().setSelectedClips ({ 1 });
    // Created only now, to count the notifications of the selection that follows.
    ChangeCounter changes (p);
    // The ids are given as 4, 2 and compared as a set, so their order does not matter. Clip 1,
    // selected before, must be gone.
    EXPECT_EQ (p.clips().applyClipAction ({ 4, 2 }, actionSelect, 0.0), 2);
    EXPECT_EQ (p.selection().clips, (std::set<juce::int64> { 2, 4 }));
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (t.fixture.published.size(), published);
    // Notifications arrive through the message loop. After the first, the messages already posted
    // are run as well, so that a second one would be counted before the check for exactly one.
    runMessageLoopUntil ([&] { return changes.count > 0; }, 10000);
    ASSERT_TRUE (runPostedMessageChain());
    EXPECT_EQ (changes.count, 1);
}

// A value that is no number ("nan", "inf") is never stored: NaN would pass the gain's
// limits and silence the clips. It counts as 0; finite values stay within -60..+24 dB.
TEST (LogicalEditor, ValuesThatAreNoNumberCountAsZero)
{
    struct Case
    {
        const char* name;
        ClipAction action;
        double value;
        float gain;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // All act on clip 3, which starts at +23 dB. Setting a value that is no number gives 0 dB,
    // while adding one leaves 23, as adding 0 would.
    const Case cases[] = {
        { "set NaN", actionSetGain, nan, 0.0f },
        { "set +inf", actionSetGain, inf, 0.0f },
        { "add NaN", actionAddGain, nan, 23.0f },
        { "add -inf", actionAddGain, -inf, 23.0f },
        { "set 1000", actionSetGain, 1000.0, 24.0f },
        { "add -1000", actionAddGain, -1000.0, -60.0f },
    };
    for (const auto& c : cases)
    {
        ClipsFixture t;
        // The action still reports one clip: the value is replaced and the action is not refused.
        EXPECT_EQ (t.project().clips().applyClipAction ({ 3 }, c.action, c.value), 1) << c.name;
        EXPECT_EQ (t.clip (3).gainDb, c.gain) << c.name;
    }

    ClipsFixture t;
    t.project().clips().applyClipAction ({ 3 }, actionSetFades, nan);
    EXPECT_EQ (t.clip (3).fadeIn, 0) << "fades of NaN ms";
    t.project().clips().applyClipAction ({ 1 }, actionRate, nan);
    // Clip 1 starts with 3 stars, so 0 shows that the action ran and took the value as 0.
    EXPECT_EQ (t.clip (1).rating, 0) << "NaN stars";
}
