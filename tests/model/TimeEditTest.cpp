/*
 * Tests edits that insert or remove time, edits over a selected range, the hard cut of a clip, and
 * the choice of a take for part of a track. Clips, cues, markers and automation are placed at
 * known seconds by writing the session's fields directly; then an edit runs, and positions, ids
 * and undo steps are compared. Inserting and removing time reach markers and locked or hidden
 * tracks, whereas deleting a range leaves them alone. Where positions cannot prove that the sound
 * is right, sessions are rendered and their samples compared.
 */
#include "model/Automation.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// One second in samples at 48 kHz; the positions and lengths below are counts of samples.
constexpr juce::int64 sec = 48000;

// Gives the first clip that starts exactly there, or null. The pointer leads into the track's
// vector, so it can go stale once an edit adds or removes clips.
const Clip* clipAt (const Track& t, juce::int64 start)
{
    for (auto& c : t.clips)
        if (c.start == start)
            return &c;
    return nullptr;
}

std::vector<std::pair<juce::int64, float>> pointsOf (const std::vector<AutoPoint>& lane)
{
    std::vector<std::pair<juce::int64, float>> points;
    for (auto& p : lane)
        points.emplace_back (p.time, p.value);
    return points;
}

void expectPoints (const std::vector<AutoPoint>& lane, const std::vector<std::pair<juce::int64, float>>& expected,
                   const char* what)
{
    // A wrong size leaves this helper, which keeps the index below in range; the calling test
    // still goes on.
    ASSERT_EQ (lane.size(), expected.size()) << what;
    for (size_t i = 0; i < lane.size(); ++i)
    {
        EXPECT_EQ (lane[i].time, expected[i].first) << what << " point " << i;
        EXPECT_NEAR (lane[i].value, expected[i].second, 1.0e-4f) << what << " point " << i;
    }
}

// Track 1: a 3 s WAV clip at 9 s; track 2 (locked): a clip at 11 s; track 3 (hidden): a
// clip at 13 s. Cues at 10 s and 9.5 s, a cycle 8..11 s, markers at 11 s and 13 s.
struct TimeFixture
{
    TimeFixture()
    {
        auto& p = *f.project;
        asset = test::wavAsset (f.formats, "line", 3 * sec, 3);
        fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, asset, 9 * sec, 3 * sec));
        fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (2, asset, 11 * sec, sec, sec));
        fieldsOf (p).session.tracks[1].locked = true;
        fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (3, asset, 13 * sec, sec, 2 * sec));
        fieldsOf (p).session.tracks[2].hidden = true;
        // Both counters start past the ids used by hand, so a clip or point made by an edit stands
        // out, the first new clip being 10.
        fieldsOf (p).nextClipId = 10;
        fieldsOf (p).nextPointId = 100;

        AdrCue a, b;
        a.id = 1;
        a.in = 10 * sec;
        a.out = 11 * sec;
        b.id = 2;
        b.in = 9 * sec + sec / 2;
        b.out = 10 * sec + sec / 2;
        fieldsOf (p).session.adrCues = { a, b };
        fieldsOf (p).session.markers = { { 1, 8 * sec, 11 * sec, "ciclo", {} }, { 2, 11 * sec, -1, "a", {} },
                              { 3, 13 * sec, -1, "b", {} } };
        fieldsOf (p).session.tracks[0].volAuto = { { 1, 9 * sec, -6.0f }, { 2, 10 * sec, -12.0f }, { 3, 11 * sec, -3.0f },
                                        { 4, 12 * sec, 0.0f } };
    }

    Project& project() { return *f.project; }
    Track& track (size_t i) { return fieldsOf (*f.project).session.tracks[i]; }

    test::PublishingProject f;
    std::shared_ptr<Asset> asset;
};
} // namespace

TEST (TimeEdit, InsertTimeSplitsAndMovesEverythingAfterThePosition)
{
    TimeFixture fx;
    auto& p = fx.project();
    p.selector().setExportRange (5 * sec, p.settings().exportOut);
    p.selector().setExportRange (p.settings().exportIn, 11 * sec);
    // Each call changes one value and passes the current ones back in for the rest, ending as 0 to
    // 1 s on the first track. Together with the selected clip this gives the insertion a selection
    // to clear.
    p.selector().setRange (0, p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
    p.selector().setRange (p.selection().rangeStart, sec, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
    p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, p.selection().rangeFirstTrack, 0); p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, 0, p.selection().rangeLastTrack);
    p.selector().setSelectedClips ({ 1 });

    EXPECT_EQ (p.timeEdits().insertTime (10 * sec, 2 * sec), juce::String());

    auto& t = fx.track (0);
    ASSERT_EQ (t.clips.size(), 2u);
    const auto* left = clipAt (t, 9 * sec);
    // The clip ran from 9 s to 12 s, so the cut at 10 s leaves 1 s on the left. The other 2 s
    // start at 10 + 2 = 12 s and read the asset from 1 s on, which keeps the material continuous.
    const auto* right = clipAt (t, 12 * sec);
    ASSERT_TRUE (left != nullptr && right != nullptr);
    EXPECT_EQ (left->id, 1);
    EXPECT_EQ (left->length, sec);
    EXPECT_EQ (right->id, 10);
    EXPECT_EQ (right->length, 2 * sec);
    EXPECT_EQ (right->offset, sec);
    EXPECT_EQ (fx.track (1).clips[0].start, 13 * sec) << "locked tracks move too";
    EXPECT_EQ (fx.track (2).clips[0].start, 15 * sec) << "hidden tracks move too";

    auto& cues = fieldsOf (p).session.adrCues;
    EXPECT_EQ (cues[0].in, 12 * sec);
    EXPECT_EQ (cues[0].out, 13 * sec);
    EXPECT_EQ (cues[1].in, 9 * sec + sec / 2) << "a cue before the position stays";
    EXPECT_EQ (cues[1].out, 12 * sec + sec / 2) << "its out point moves on its own";

    auto& markers = fieldsOf (p).session.markers;
    EXPECT_EQ (markers[0].pos, 8 * sec);
    EXPECT_EQ (markers[0].end, 13 * sec) << "the cycle grows";
    EXPECT_EQ (markers[1].pos, 13 * sec);
    EXPECT_EQ (markers[2].end, -1) << "a plain marker stays plain";
    EXPECT_EQ (p.settings().exportIn, 5 * sec);
    EXPECT_EQ (p.settings().exportOut, 13 * sec);
    // The point lying exactly at 10 s moves as well, so the position itself counts as part of what
    // is pushed along.
    EXPECT_EQ (pointsOf (t.volAuto), (std::vector<std::pair<juce::int64, float>> {
                                          { 9 * sec, -6.0f }, { 12 * sec, -12.0f }, { 13 * sec, -3.0f }, { 14 * sec, 0.0f } }));

    EXPECT_TRUE (p.selection().clips.empty());
    EXPECT_EQ (p.selection().rangeStart, -1);
    EXPECT_EQ (p.selection().rangeFirstTrack, -1);

    // What was heard goes on unchanged after 2 s of silence spliced in at 10 s.
    fieldsOf (p).session.tracks[0].volAuto.clear();
    // The undo step holds the session as it was before the insertion. Volume points are cleared on
    // both sides, because the ramp from 9 s to 10 s now stretches to 12 s and would make the
    // samples before the cut differ.
    auto flat = fieldsOf (p).undoStack.back().toSession();
    flat.tracks[0].volAuto.clear();
    const auto old = test::renderClone (flat, 0, (int) (15 * sec));
    const auto now = test::renderClone (p.session(), 0, (int) (17 * sec));
    const int at = (int) (10 * sec), gap = (int) (2 * sec);
    // Makes sure there is sound around the cut in the old render; comparing silence with silence
    // would prove nothing.
    ASSERT_TRUE (test::soundsIn (old, at - 1000, 2000));
    EXPECT_EQ (test::firstDifference (now, 0, old, 0, at), -1);
    EXPECT_FALSE (test::soundsIn (now, at, gap));
    // The new render is 2 s longer, so its 12 s to 17 s are set against 10 s to 15 s of the old
    // one; -1 means no sample differs.
    EXPECT_EQ (test::firstDifference (now, at + gap, old, at, (int) (5 * sec)), -1);
    EXPECT_EQ (gap, 96000);

    p.undo();
    EXPECT_EQ (fx.track (0).clips.size(), 1u) << "one undo step";
    EXPECT_EQ (p.session().markers[0].end, 11 * sec);
}

TEST (TimeEdit, RemoveTimeMapsEverythingOntoTheGap)
{
    TimeFixture fx;
    auto& p = fx.project();
    fieldsOf (p).session.markers.push_back ({ 4, 10 * sec + sec / 2, 11 * sec + sec / 2, "dentro", {} });
    AdrCue inside;
    inside.id = 3;
    inside.in = 10 * sec + sec / 2;
    inside.out = 11 * sec + sec / 2;
    fieldsOf (p).session.adrCues.push_back (inside);

    EXPECT_EQ (p.timeEdits().removeTime (10 * sec, 12 * sec), juce::String());

    auto& t = fx.track (0);
    ASSERT_EQ (t.clips.size(), 1u) << "the part inside the removed time is gone";
    EXPECT_EQ (t.clips[0].start, 9 * sec);
    EXPECT_EQ (t.clips[0].length, sec);
    EXPECT_TRUE (fx.track (1).clips.empty()) << "locked: its clip lay wholly inside";
    EXPECT_EQ (fx.track (2).clips[0].start, 11 * sec) << "hidden: moved left";

    // Looks a marker up by id, so the checks do not depend on the order after the edit. It returns
    // a copy, or a default marker when the id is gone.
    auto find = [&p] (int id) { for (auto& m : fieldsOf (p).session.markers) if (m.id == id) return m; return Marker {}; };
    // A position inside the gap lands on its start, 11 s to 10 s, and one after it moves left by 2
    // s, 13 s to 11 s.
    EXPECT_EQ (find (2).pos, 10 * sec);
    EXPECT_EQ (find (3).pos, 11 * sec);
    EXPECT_EQ (find (1).end, 10 * sec) << "a cycle into the gap ends at its start";
    EXPECT_EQ (find (4).pos, 10 * sec);
    EXPECT_EQ (find (4).end, -1) << "a cycle wholly inside becomes a plain marker";

    ASSERT_EQ (p.session().adrCues.size(), 3u);
    EXPECT_EQ (p.session().adrCues[2].in, 10 * sec);
    EXPECT_EQ (p.session().adrCues[2].out, 10 * sec) << "a cue wholly inside stays, with in = out";
    EXPECT_EQ (pointsOf (t.volAuto), (std::vector<std::pair<juce::int64, float>> { { 9 * sec, -6.0f }, { 10 * sec, 0.0f } }))
        << "points in [10 s, 12 s) are gone; the one at 12 s maps to 10 s";
}

TEST (TimeEdit, RefusalsChangeNothing)
{
    // The times are given as two ends; for an insertion the length is b - a, so the empty case
    // asks for 0 samples. The frozen case has valid times, which leaves the frozen track as the
    // ground for refusal.
    struct Case { const char* name; bool frozen; juce::int64 a, b; const char* error; };
    const char* const invalid = "Posizione o durata non valide.";
    const char* const frozen = "Ci sono tracce congelate: scongelale prima di cambiare il tempo.";
    for (auto c : { Case { "negative position", false, -1, sec, invalid }, Case { "empty", false, sec, sec, invalid },
                    Case { "frozen track", true, 0, sec, frozen } })
    {
        for (bool insert : { true, false })
        {
            TimeFixture fx;
            auto& p = fx.project();
            if (c.frozen)
                fieldsOf (p).session.tracks[3].frozen = fx.asset;
            const auto published = fx.f.published.size();

            const auto error = insert ? p.timeEdits().insertTime (c.a, c.b - c.a) : p.timeEdits().removeTime (c.a, c.b);
            EXPECT_EQ (error, juce::String (c.error)) << c.name << (insert ? " insert" : " remove");
            EXPECT_TRUE (p.undoSteps().empty()) << c.name;
            EXPECT_EQ (fx.f.published.size(), published) << c.name;
            EXPECT_EQ (fx.track (0).clips.size(), 1u) << c.name;
            EXPECT_EQ (p.session().markers[1].pos, 11 * sec) << c.name;
        }
    }
}

TEST (TimeEdit, SplitAtIsAHardCutOutsideTheGuard)
{
    auto asset = test::makeAsset ("a", 1000);
    Track t;
    // The clip covers 100 to 1100, with the fade-in reaching 400 and the fade-out starting at 700,
    // so a cut at 300 falls inside the fade-in.
    auto clip = test::makeClip (1, asset, 100, 1000, 50);
    clip.fadeIn = 300;
    clip.fadeOut = 400;
    t.clips = { clip };
    juce::int64 counter = 7;

    // Exactly 16 samples from either end is still refused: 100 + 16 and 1100 - 16.
    EXPECT_FALSE (t.splitAt (116, counter)) << "16 samples from the start";
    EXPECT_FALSE (t.splitAt (1084, counter)) << "16 samples from the end";
    EXPECT_TRUE (t.splitAt (300, counter));
    // Refused cuts use up no id: the new clip gets 7 and the counter stands at 8.
    EXPECT_EQ (counter, 8);
    ASSERT_EQ (t.clips.size(), 2u);
    EXPECT_EQ (t.clips[0].length, 200);
    // The fade-in of 300 is shortened to the 200 samples left, and the cut itself gets no fades.
    // The right part starts 200 samples later in the asset, 50 + 200 = 250, and keeps the whole
    // fade-out.
    EXPECT_EQ (t.clips[0].fadeIn, 200);
    EXPECT_EQ (t.clips[0].fadeOut, 0);
    EXPECT_EQ (t.clips[1].id, 7);
    EXPECT_EQ (t.clips[1].start, 300);
    EXPECT_EQ (t.clips[1].offset, 250);
    EXPECT_EQ (t.clips[1].length, 800);
    EXPECT_EQ (t.clips[1].fadeIn, 0);
    EXPECT_EQ (t.clips[1].fadeOut, 400);
}

TEST (TimeEdit, DeleteRangeClosesTheGapAndJoinsTheCurve)
{
    for (bool closeGap : { true, false })
    {
        test::PublishingProject f;
        auto& p = *f.project;
        auto asset = test::makeAsset ("a", 20 * sec);
        auto& t = fieldsOf (p).session.tracks[0];
        t.clips.push_back (test::makeClip (1, asset, 0, 20 * sec));
        // The volume falls to -20 at 7 s and stays there, so the range edges at 5 s and 10 s have
        // different values; the pan is 0.5 at both.
        t.volAuto = { { 1, 0, 0.0f }, { 2, 7 * sec, -20.0f }, { 3, 20 * sec, -20.0f } };
        t.panAuto = { { 4, 0, 0.5f }, { 5, 6 * sec, 0.5f } };
        fieldsOf (p).session.tracks[1].clips.push_back (test::makeClip (2, asset, 0, 20 * sec));   // outside the range
        fieldsOf (p).session.tracks[2].clips.push_back (test::makeClip (3, asset, 0, 20 * sec));
        fieldsOf (p).session.tracks[2].locked = true;
        fieldsOf (p).session.markers = { { 1, 15 * sec, -1, "m", {} } };
        fieldsOf (p).nextClipId = 10;
        fieldsOf (p).nextPointId = 100;
        p.selector().setRange (5 * sec, p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
        p.selector().setRange (p.selection().rangeStart, 10 * sec, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
        p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, 0, p.selection().rangeLastTrack);
        p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, p.selection().rangeFirstTrack, 2);
        // This track and the locked one lie within tracks 0 to 2 of the range, so being hidden or
        // locked is what keeps them out.
        fieldsOf (p).session.tracks[1].hidden = true;

        p.timeEdits().deleteRange (closeGap);

        std::vector<std::pair<juce::int64, juce::int64>> spans;
        for (auto& c : t.clips)
            spans.emplace_back (c.start, c.end());
        using Spans = std::vector<std::pair<juce::int64, juce::int64>>;
        const Spans expected = closeGap ? Spans { { 0, 5 * sec }, { 5 * sec, 15 * sec } }
                                        : Spans { { 0, 5 * sec }, { 10 * sec, 20 * sec } };
        EXPECT_EQ (spans, expected);
        EXPECT_EQ (p.session().tracks[1].clips.size(), 1u) << "hidden tracks take no part";
        EXPECT_EQ (p.session().tracks[2].clips.size(), 1u) << "locked tracks take no part";
        EXPECT_EQ (p.session().markers[0].pos, 15 * sec) << "markers never move in a range command";

        using Points = std::vector<std::pair<juce::int64, float>>;
        // The ramp gives -20 * 5 / 7 = -100/7 at 5 s. With that held at the sample before the join
        // and -20 placed on it, the curve jumps there instead of sloping from 0 s; the last point
        // moves from 20 s to 15 s.
        if (closeGap)
        {
            // Value at 5 s is -100/7, at 10 s -20: the earlier value is held one sample before.
            expectPoints (t.volAuto, { { 0, 0.0f }, { 5 * sec - 1, -100.0f / 7.0f }, { 5 * sec, -20.0f }, { 15 * sec, -20.0f } },
                          "volume");
            expectPoints (t.panAuto, { { 0, 0.5f }, { 5 * sec, 0.5f } },
                          "pan: no hold point where the values meet, the point in the range gone");
            EXPECT_EQ (t.volAuto[1].id, 101);
        }
        else
        {
            // Without closing the gap the curves stay as they were, including the points inside
            // the range.
            EXPECT_EQ (pointsOf (t.volAuto), (Points { { 0, 0.0f }, { 7 * sec, -20.0f }, { 20 * sec, -20.0f } }));
            EXPECT_EQ (t.panAuto.size(), 2u);
        }
    }
}

TEST (TimeEdit, RangeSplitAndCropSelectTheMaterialInside)
{
    for (bool crop : { false, true })
    {
        test::PublishingProject f;
        auto& p = *f.project;
        auto asset = test::makeAsset ("a", 20 * sec);
        // With the range 2 s to 10 s, the first clip is cut at 2 s and the third at 10 s, while
        // the second lies inside whole. Splitting gives five clips; cropping drops the two outer
        // pieces and leaves three.
        fieldsOf (p).session.tracks[0].clips = { test::makeClip (1, asset, 0, 4 * sec), test::makeClip (2, asset, 6 * sec, sec),
                                      test::makeClip (3, asset, 9 * sec, 4 * sec) };
        fieldsOf (p).session.tracks[1].clips = { test::makeClip (4, asset, 0, 20 * sec) };   // outside the range
        fieldsOf (p).nextClipId = 10;
        p.selector().setRange (2 * sec, p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
        p.selector().setRange (p.selection().rangeStart, 10 * sec, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
        p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, p.selection().rangeFirstTrack, 0); p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, 0, p.selection().rangeLastTrack);

        crop ? p.timeEdits().cropToRange() : p.timeEdits().splitRange();

        std::set<juce::int64> inside;
        for (auto& c : fieldsOf (p).session.tracks[0].clips)
            if (c.start >= 2 * sec && c.end() <= 10 * sec)
                inside.insert (c.id);
        EXPECT_EQ (inside, (std::set<juce::int64> { 10, 2, 3 })) << (crop ? "crop" : "split");
        EXPECT_EQ (p.selection().clips, inside);
        EXPECT_EQ (p.session().tracks[0].clips.size(), crop ? 3u : 5u);
        EXPECT_EQ (p.session().tracks[1].clips.size(), 1u) << "tracks outside the range keep everything";
    }

    test::PublishingProject f;
    auto& p = *f.project;
    fieldsOf (p).session.tracks[0].clips = { test::makeClip (1, test::makeAsset ("a", 4 * sec), 0, 4 * sec) };
    // The start is set to 3 s and the end to 2 s, so the range contains nothing.
    p.selector().setRange (3 * sec, p.selection().rangeEnd, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
    p.selector().setRange (p.selection().rangeStart, 2 * sec, p.selection().rangeFirstTrack, p.selection().rangeLastTrack);
    p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, 0, p.selection().rangeLastTrack);
    p.selector().setRange (p.selection().rangeStart, p.selection().rangeEnd, p.selection().rangeFirstTrack, 0);
    p.timeEdits().cropToRange();
    EXPECT_TRUE (p.undoSteps().empty()) << "an empty range does nothing";
}

TEST (TimeEdit, CompPlaysTheChosenTakeOverTheRange)
{
    test::PublishingProject f;
    auto& p = *f.project;
    auto takeA = test::wavAsset (f.formats, "takeA", 4 * sec, 4);
    auto takeB = test::wavAsset (f.formats, "takeB", 4 * sec, 5);
    auto a = test::makeClip (1, takeA, 0, 4 * sec);
    a.muted = true;
    fieldsOf (p).session.tracks[0].clips = { a, test::makeClip (2, takeB, 0, 4 * sec) };
    fieldsOf (p).nextClipId = 10;

    // Renders a copy of the session holding one clip, unmuted, as a reference. Working on the copy
    // leaves the project's own clips and mute flags alone.
    auto only = [&p] (int keep)
    {
        auto s = p.session();
        s.tracks[0].clips = { p.session().tracks[0].clips[(size_t) keep] };
        s.tracks[0].clips[0].muted = false;
        return test::renderClone (s, 0, (int) (4 * sec));
    };
    // Both references are made before the comp, since afterwards the takes are cut up and an index
    // no longer stands for a whole one.
    const auto soloA = only (0), soloB = only (1);

    p.timeEdits().compRange (1, 1, sec, sec + 63);
    EXPECT_TRUE (p.undoSteps().empty()) << "under 64 samples nothing happens";
    fieldsOf (p).session.tracks[0].locked = true;
    p.timeEdits().compRange (1, 1, sec, 2 * sec);
    EXPECT_TRUE (p.undoSteps().empty()) << "a locked track";
    fieldsOf (p).session.tracks[0].locked = false;

    p.timeEdits().compRange (1, 1, sec, 2 * sec);
    EXPECT_EQ (p.undoSteps().size(), 1u);

    for (auto& c : fieldsOf (p).session.tracks[0].clips)
    {
        const bool inRange = c.start == sec;
        // Inside the range take A sounds and B is muted; outside it is the other way round. The !=
        // expresses this: in range, take A gives false and take B gives true.
        EXPECT_EQ (c.muted, inRange != (c.asset == takeA)) << "clip " << c.id << " at " << c.start;
        if (inRange && c.asset == takeA)
        {
            EXPECT_EQ (c.fadeIn, 240);
            EXPECT_EQ (c.fadeOut, 240);
        }
    }

    const auto comped = test::renderClone (p.session(), 0, (int) (4 * sec));
    const int from = (int) sec, to = (int) (2 * sec), fade = 240;
    // The fades alter take A near the edges, so the comparison leaves out 240 samples, 5 ms, at
    // each end and covers 48240 up to 95760.
    EXPECT_EQ (test::firstDifference (comped, from + fade, soloA, from + fade, to - from - 2 * fade), -1) << "take A inside";
    // Take B is compared right up to the range edges, so the fades must not reach outside the
    // range.
    EXPECT_EQ (test::firstDifference (comped, 0, soloB, 0, from), -1) << "take B before";
    EXPECT_EQ (test::firstDifference (comped, to, soloB, to, (int) (2 * sec)), -1) << "take B after";
}
