/*
 * Runs timeEdits().reconform over small sessions built by hand and checks where clips, cues and
 * markers land. A Plan holds the kept pieces as old start, old end and new start, then the removed
 * stretches, the inserted stretches and whether to add markers; time in neither of the first two
 * lists stays put. The second argument picks a preview, which only counts, or the real edit, and
 * several tests compare the two sets of counts. Setup writes straight into the session through
 * fieldsOf, which leaves no undo step.
 */
#include "model/ReconformPlan.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
constexpr juce::int64 sec = 48000;
using Plan = reconform::Plan;

struct ReconformFixture
{
    ReconformFixture()
    {
        asset = test::wavAsset (f.formats, "dialogo", 20 * sec, 6);
        // The counters start above the ids the tests hand out themselves, so a 100 or 50 in a
        // result marks a clip or marker made by the edit, and an unchanged counter shows that none
        // was made.
        fieldsOf (*f.project).nextClipId = 100;
        fieldsOf (*f.project).nextMarkerId = 50;
    }

    Project& project() { return *f.project; }
    std::vector<Clip>& clips() { return fieldsOf (*f.project).session.tracks[0].clips; }
    // The reference points into the vector, so a further add may leave it dangling. Clips start
    // one second into the asset, which is why the offsets expected below include an extra sec.
    Clip& add (juce::int64 id, juce::int64 start, juce::int64 length)
    {
        clips().push_back (test::makeClip (id, asset, start, length, sec));
        return clips().back();
    }

    test::PublishingProject f;
    std::shared_ptr<Asset> asset;
};

// Touched counts the original clips that changed, pieces the clips those became, and removed the
// ones of which nothing is left. A clip that vanishes is touched and removed but adds no piece.
void expectStats (const ProjectTimeEdits::ReconformStats& s, int touched, int pieces, int removed, const char* what)
{
    EXPECT_EQ (s.clipsTouched, touched) << what;
    EXPECT_EQ (s.clipPieces, pieces) << what;
    EXPECT_EQ (s.clipsRemoved, removed) << what;
}
} // namespace

// The clip at 1 to 2 s lies within one piece that moves by +1 s, so only its start may change.
TEST (Reconform, AMovedPieceTakesItsClipAlongWhole)
{
    ReconformFixture fx;
    auto& p = fx.project();
    auto& clip = fx.add (1, sec, sec);
    clip.fadeIn = 100;
    clip.fadeOut = 200;
    const auto before = test::renderClone (p.session(), 0, (int) (4 * sec));

    const Plan plan { { { 0, 10 * sec, sec } }, {}, {}, false };
    const auto stats = p.timeEdits().reconform (plan, true);
    expectStats (stats, 1, 1, 0, "moved clip");

    ASSERT_EQ (fx.clips().size(), 1u);
    const auto& moved = fx.clips()[0];
    EXPECT_EQ (moved.id, 1);
    EXPECT_EQ (moved.start, 2 * sec);
    EXPECT_EQ (moved.length, sec);
    EXPECT_EQ (moved.offset, sec);
    EXPECT_EQ (moved.fadeIn, 100);
    EXPECT_EQ (moved.fadeOut, 200);

    const auto after = test::renderClone (p.session(), 0, (int) (4 * sec));
    // Without this, two silent renders would match and the comparison below would prove nothing.
    ASSERT_TRUE (test::soundsIn (before, (int) sec, (int) sec));
    EXPECT_EQ (test::firstDifference (after, (int) (2 * sec), before, (int) sec, (int) sec), -1) << "1 s later, the same samples";
    EXPECT_FALSE (test::soundsIn (after, 0, (int) (2 * sec)));
}

// A boundary cuts a clip when the shifts on its two sides differ; with both zero the clip stays
// whole and uses no id. The first part keeps the id and the old fade-in, the second takes a new id
// and the old fade-out. The new inner ends get 240 samples (5 ms), or half the part if that is
// less, as in 300 / 2 = 150.
TEST (Reconform, PieceBoundariesCutClipsWithShortInnerFades)
{
    struct Case
    {
        const char* name;
        juce::int64 start, length, boundary, secondShift;
        int touched;
        juce::int64 innerFade;
    };

    for (auto c : { Case { "shifts 0 and +5 s", 0, 2 * sec, sec, 5 * sec, 1, 240 },
                    Case { "a 300-sample first piece", sec - 300, sec, sec, 5 * sec, 1, 150 },
                    Case { "two zero shifts", 0, 2 * sec, sec, 0, 0, 0 } })
    {
        ReconformFixture fx;
        auto& p = fx.project();
        auto& clip = fx.add (1, c.start, c.length);
        clip.fadeIn = 10;
        clip.fadeOut = 20;
        const auto original = clip;

        const Plan plan { { { 0, c.boundary, 0 }, { c.boundary, 10 * sec, c.boundary + c.secondShift } }, {}, {}, false };
        const auto stats = p.timeEdits().reconform (plan, true);
        expectStats (stats, c.touched, c.touched * 2, 0, c.name);

        if (c.touched == 0)
        {
            ASSERT_EQ (fx.clips().size(), 1u) << c.name;
            EXPECT_EQ (fx.clips()[0].length, original.length) << c.name << ": stays whole";
            EXPECT_EQ (fieldsOf (p).nextClipId, 100) << c.name;
            continue;
        }

        ASSERT_EQ (fx.clips().size(), 2u) << c.name;
        const auto& first = fx.clips()[0];
        const auto& second = fx.clips()[1];
        EXPECT_EQ (first.id, 1) << c.name;
        EXPECT_EQ (second.id, 100) << c.name;
        EXPECT_EQ (fieldsOf (p).nextClipId, 101) << c.name;
        EXPECT_EQ (first.start, c.start) << c.name;
        EXPECT_EQ (first.length, c.boundary - c.start) << c.name;
        EXPECT_EQ (first.fadeIn, 10) << c.name;
        EXPECT_EQ (first.fadeOut, c.innerFade) << c.name;
        EXPECT_EQ (second.start, c.boundary + c.secondShift) << c.name;
        // The second part goes on in the asset where the first stopped: 1 s + 1 s - 0 = 2 s in the
        // first case, 1 s plus 300 samples in the second.
        EXPECT_EQ (second.offset, original.offset + c.boundary - c.start) << c.name;
        EXPECT_EQ (second.fadeIn, 240) << c.name;
        EXPECT_EQ (second.fadeOut, 20) << c.name;
    }
}

// Clip 1 (0 to 3 s) loses its middle second, and its last second moves back from 2 s to 1 s to
// close the gap. Clip 2 (5.25 to 5.75 s) lies wholly in removed time and goes.
TEST (Reconform, RemovedMaterialIsDropped)
{
    ReconformFixture fx;
    auto& p = fx.project();
    fx.add (1, 0, 3 * sec);
    fx.add (2, 5 * sec + sec / 4, sec / 2);
    fx.add (3, 7 * sec, sec);   // in a stretch the plan does not name: stays

    const Plan plan { { { 0, sec, 0 }, { 2 * sec, 4 * sec, sec } }, { { sec, 2 * sec }, { 5 * sec, 6 * sec } }, {}, false };
    // The preview has to come first: after the real edit it would count against a timeline already
    // changed.
    const auto preview = p.timeEdits().reconform (plan, false);
    const auto stats = p.timeEdits().reconform (plan, true);
    expectStats (stats, 2, 2, 1, "removed middle and whole");
    // This is clip material lost, 1 s of clip 1 and 0.5 s of clip 2, not the 2 s of timeline that
    // the plan removes.
    EXPECT_DOUBLE_EQ (stats.removedSeconds, 1.5);
    EXPECT_EQ (preview.clipsTouched, stats.clipsTouched);
    EXPECT_EQ (preview.clipPieces, stats.clipPieces);
    EXPECT_EQ (preview.clipsRemoved, stats.clipsRemoved);
    EXPECT_DOUBLE_EQ (preview.removedSeconds, stats.removedSeconds);

    ASSERT_EQ (fx.clips().size(), 3u);
    EXPECT_EQ (fx.clips()[0].id, 1);
    EXPECT_EQ (fx.clips()[0].length, sec);
    EXPECT_EQ (fx.clips()[1].id, 100);
    EXPECT_EQ (fx.clips()[1].start, sec);
    EXPECT_EQ (fx.clips()[1].offset, 3 * sec);
    EXPECT_EQ (fx.clips()[2].id, 3);
    EXPECT_EQ (fx.clips()[2].start, 7 * sec);
}

// A cue or marker goes by where its start falls: a moved piece shifts it, while removed or
// unplanned time leaves it in place. Cue 3 starts at 13 s and moves to 24 s although its end at
// 21.5 s is in removed time. Cues that start in removed time are marked to redo and get a note.
TEST (Reconform, CuesAndMarkersFollowTheCut)
{
    ReconformFixture fx;
    auto& p = fx.project();
    auto cue = [] (int id, juce::int64 in, juce::int64 out, const char* notes)
    {
        AdrCue c;
        c.id = id;
        c.in = in;
        c.out = out;
        c.notes = notes;
        c.status = CueStatus::Recorded;
        return c;
    };
    fieldsOf (p).session.adrCues = { cue (1, 21 * sec, 22 * sec, ""), cue (2, 22 * sec, 23 * sec, "rumore"),
                          cue (3, 13 * sec, 21 * sec + sec / 2, ""), cue (4, 30 * sec, 31 * sec, "") };
    fieldsOf (p).session.markers = { { 1, 12 * sec, 15 * sec, "ciclo", {} }, { 2, 21 * sec, -1, "tolto", {} },
                          { 3, 2 * sec, -1, "fermo", {} } };

    // 10..20 s moves +11 s, 20..25 s leaves the cut, 2 s at 0 stays where it is.
    Plan plan { { { 0, 10 * sec, 0 }, { 10 * sec, 20 * sec, 21 * sec } }, { { 20 * sec, 25 * sec } },
                { { 40 * sec, 40 * sec + 12 * sec + sec / 2 }, { 60 * sec, 63 * sec } }, true };

    const auto preview = p.timeEdits().reconform (plan, false);
    EXPECT_EQ (fieldsOf (p).nextMarkerId, 50) << "a preview uses no ids";
    EXPECT_EQ (p.session().markers.size(), 3u);
    EXPECT_TRUE (p.undoSteps().empty());

    const auto stats = p.timeEdits().reconform (plan, true);
    // Cue 3 is the one moved. Of the markers only number 1 counts, since number 2 is in removed
    // time and number 3 has a shift of zero.
    EXPECT_EQ (stats.cuesMoved, 1);
    EXPECT_EQ (stats.cuesOutOfCut, 2);
    EXPECT_EQ (stats.markersMoved, 1);
    EXPECT_EQ (stats.markersAdded, 2);
    EXPECT_EQ (preview.cuesMoved, stats.cuesMoved);
    EXPECT_EQ (preview.cuesOutOfCut, stats.cuesOutOfCut);
    EXPECT_EQ (preview.markersMoved, stats.markersMoved);
    EXPECT_EQ (preview.markersAdded, stats.markersAdded);

    auto& cues = fieldsOf (p).session.adrCues;
    EXPECT_EQ (cues[0].status, CueStatus::ToRedo);
    EXPECT_EQ (cues[0].notes, "[Fuori dal nuovo montaggio]");
    EXPECT_EQ (cues[0].in, 21 * sec) << "a cue out of the cut stays where it was";
    EXPECT_EQ (cues[1].notes, "rumore [Fuori dal nuovo montaggio]");
    EXPECT_EQ (cues[2].in, 24 * sec);
    EXPECT_EQ (cues[2].out, 32 * sec + sec / 2) << "into removed material: keeps its length";
    EXPECT_EQ (cues[3].in, 30 * sec) << "unplanned: stays";

    auto& markers = fieldsOf (p).session.markers;
    // The edit leaves the markers in order of position: 2 s, 21 s, 23 s, then the added ones at 40
    // s and 60 s.
    ASSERT_EQ (markers.size(), 5u);
    EXPECT_EQ (markers[0].id, 3);
    EXPECT_EQ (markers[1].id, 2);
    EXPECT_EQ (markers[1].pos, 21 * sec) << "in removed material: stays";
    EXPECT_EQ (markers[2].id, 1);
    EXPECT_EQ (markers[2].pos, 23 * sec);
    EXPECT_EQ (markers[2].end, 26 * sec) << "the cycle's end follows its start";
    EXPECT_EQ (markers[3].name, "Inserito 1 (12.5 s)");
    EXPECT_EQ (markers[3].id, 50);
    EXPECT_EQ (markers[3].pos, 40 * sec);
    EXPECT_EQ (markers[3].end, -1);
    EXPECT_EQ (markers[3].colour, juce::Colour (0xff4cd27a));
    EXPECT_EQ (markers[4].name, "Inserito 2 (3.0 s)");
    EXPECT_EQ (markers[4].id, 51);
    EXPECT_EQ (fieldsOf (p).nextMarkerId, 52);

    // Cues 1 and 2 did not move, so this second run finds them in the removed stretch again and
    // must recognise the note already there.
    plan.addMarkers = false;
    p.timeEdits().reconform (plan, true);
    EXPECT_EQ (cues[0].notes, "[Fuori dal nuovo montaggio]") << "the note is added once";
    EXPECT_EQ (cues[1].notes, "rumore [Fuori dal nuovo montaggio]");
    EXPECT_EQ (p.session().markers.size(), 5u);
}

// The start decides the new place; a cue is to redo when the time it covers does not all move
// together. From 34 to 37 s both ends shift by +20 s, but the unplanned second at 35 s stays
// behind, so the cue counts as across a cut. From 44 to 46 s two adjoining pieces share +30 s, so
// it does not. A piece's end is exclusive: ending at exactly 10 s is still inside.
TEST (Reconform, ACueAcrossACutKeepsItsLengthAndIsToRedo)
{
    // 0..10 s moves +5 s, 10..20 s +15 s, 20..25 s leaves the cut, 25..30 s is no stretch of
    // the plan, 30..35 s and 36..40 s move +20 s around an unplanned second, 40..45 s and
    // 45..50 s move +30 s each.
    const Plan plan { { { 0, 10 * sec, 5 * sec }, { 10 * sec, 20 * sec, 25 * sec }, { 30 * sec, 35 * sec, 50 * sec },
                        { 36 * sec, 40 * sec, 56 * sec }, { 40 * sec, 45 * sec, 70 * sec }, { 45 * sec, 50 * sec, 75 * sec } },
                      { { 20 * sec, 25 * sec } }, {}, false };

    struct Case
    {
        const char* name;
        double in, out, newIn;
        bool acrossCut;
    };
    const Case cases[] = {
        { "inside one piece", 2.0, 4.0, 7.0, false },
        { "ending where its piece ends", 8.0, 10.0, 13.0, false },
        { "over two pieces of different shifts", 8.0, 12.0, 13.0, true },
        { "into removed material", 18.0, 22.0, 33.0, true },
        { "from a piece into unplanned time", 34.0, 35.5, 54.0, true },
        { "from unplanned time into a piece", 29.0, 31.0, 29.0, true },
        { "over an unplanned second between pieces of one shift", 34.0, 37.0, 54.0, true },
        { "inside unplanned time", 26.0, 28.0, 26.0, false },
        { "over two pieces of one shift", 44.0, 46.0, 74.0, false },
    };

    for (const bool apply : { false, true })
    {
        ReconformFixture fx;
        auto& p = fx.project();
        int id = 1;
        for (const auto& c : cases)
        {
            AdrCue cue;
            cue.id = id;
            // The first cue gets id 1 and number 101, so the cue with id n sits at index n - 1,
            // which the lookup below relies on.
            cue.number = 100 + id++;
            cue.character = c.name;
            cue.in = (juce::int64) (c.in * sec);
            cue.out = (juce::int64) (c.out * sec);
            cue.status = CueStatus::Recorded;
            fieldsOf (p).session.adrCues.push_back (cue);
        }
        const auto before = p.session().adrCues;

        const auto stats = p.timeEdits().reconform (plan, apply);
        std::vector<int> expectedAcross;
        for (size_t i = 0; i < std::size (cases); ++i)
            if (cases[i].acrossCut)
                expectedAcross.push_back (before[i].id);
        std::vector<int> across;
        for (const auto& c : stats.cuesAcrossCut)
        {
            across.push_back (c.id);
            const auto& cue = before[(size_t) c.id - 1];
            EXPECT_EQ (c.number, cue.number);
            EXPECT_EQ (c.character, cue.character);
        }
        EXPECT_EQ (across, expectedAcross) << (apply ? "apply" : "preview");
        // No cue starts in the removed 20 to 25 s, so none is out of the cut, even the one that
        // ends there. The two starting in unplanned time stay put, which leaves 9 - 2 = 7 moved.
        EXPECT_EQ (stats.cuesOutOfCut, 0);
        EXPECT_EQ (stats.cuesMoved, 7);

        if (! apply)
        {
            EXPECT_EQ (p.session().adrCues[2].status, CueStatus::Recorded) << "a preview changes nothing";
            continue;
        }

        // Comparing by index works because cues keep their list order, even when their new starts
        // no longer ascend.
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto& c = cases[i];
            const auto& cue = p.session().adrCues[i];
            EXPECT_EQ (cue.in, (juce::int64) (c.newIn * sec)) << c.name;
            EXPECT_EQ (cue.out - cue.in, before[i].out - before[i].in) << c.name << ": keeps its length";
            EXPECT_EQ (cue.status, c.acrossCut ? CueStatus::ToRedo : CueStatus::Recorded) << c.name;
            EXPECT_EQ (cue.notes, "") << c.name;
        }
    }
}

// Clip 1 splits into 0 to 1 s and 3 to 5 s around the removed second, and clip 2 moves to 7 s,
// making three clips. Clips, cue and markers change in one edit, so one undo must restore them
// all.
TEST (Reconform, PreviewChangesNothingAndOneUndoRestoresAll)
{
    ReconformFixture fx;
    auto& p = fx.project();
    fx.add (1, 0, 4 * sec);
    fx.add (2, 6 * sec, sec);
    AdrCue cue;
    cue.id = 7;
    cue.in = 2 * sec;
    cue.out = 3 * sec;
    fieldsOf (p).session.adrCues = { cue };
    fieldsOf (p).session.markers = { { 9, 3 * sec, -1, "m", {} } };

    const Plan plan { { { 0, sec, 0 }, { 2 * sec, 8 * sec, 3 * sec } }, { { sec, 2 * sec } }, { { 0, sec } }, true };
    const auto published = fx.f.published.size();
    const auto preview = p.timeEdits().reconform (plan, false);
    EXPECT_EQ (fx.clips().size(), 2u);
    EXPECT_EQ (fx.clips()[0].length, 4 * sec);
    EXPECT_EQ (p.session().adrCues[0].in, 2 * sec);
    EXPECT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (fieldsOf (p).nextClipId, 100);
    EXPECT_EQ (fieldsOf (p).nextMarkerId, 50);
    EXPECT_TRUE (p.undoSteps().empty());
    EXPECT_EQ (fx.f.published.size(), published);
    EXPECT_FALSE (p.isModified());

    // Clip 2 moves whole, yet the edit must clear the selection, so something has to be selected
    // beforehand.
    p.selector().setSelectedClips ({ 2 });
    const auto stats = p.timeEdits().reconform (plan, true);
    EXPECT_EQ (stats.clipsTouched, preview.clipsTouched);
    EXPECT_EQ (stats.clipPieces, preview.clipPieces);
    EXPECT_EQ (stats.cuesMoved, preview.cuesMoved);
    EXPECT_EQ (stats.markersMoved, preview.markersMoved);
    EXPECT_EQ (stats.markersAdded, preview.markersAdded);
    EXPECT_EQ (p.undoSteps().size(), 1u);
    EXPECT_EQ (fx.f.published.size(), published + 1);
    EXPECT_TRUE (p.selection().clips.empty());
    EXPECT_EQ (fx.clips().size(), 3u);

    p.undo();
    ASSERT_EQ (fx.clips().size(), 2u);
    EXPECT_EQ (fx.clips()[0].id, 1);
    EXPECT_EQ (fx.clips()[0].length, 4 * sec);
    EXPECT_EQ (fx.clips()[1].id, 2);
    EXPECT_EQ (fx.clips()[1].start, 6 * sec);
    EXPECT_EQ (p.session().adrCues[0].in, 2 * sec);
    // Undo also takes away the marker added for the inserted stretch.
    ASSERT_EQ (p.session().markers.size(), 1u);
    EXPECT_EQ (p.session().markers[0].id, 9);
    EXPECT_EQ (p.session().markers[0].pos, 3 * sec);
}
