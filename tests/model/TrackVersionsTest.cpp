/*
 * Checks how a track keeps alternative clip lists, turns them into lanes and back, and plays a
 * single lane. The track's own clip list belongs to the active version, and switching away stores
 * it in that version; a track without versions has an empty version list and activeVersion 0.
 * Tests act through tracks() and then look at the track, the undo steps, the published sessions or
 * a rendered buffer. Edits made through fieldsOf() go straight into the project and leave no undo
 * step, so the counts to compare with are taken after them.
 */
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// Clip positions and lengths are in samples, and this is one second of them at 48 kHz.
constexpr juce::int64 sec = 48000;

// Track 1 holds one clip of a real WAV file: 1 s at 0.5 s.
struct VersionFixture
{
    VersionFixture()
    {
        auto& p = *f.project;
        asset = test::wavAsset (f.formats, "take", sec, 1);
        fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (1, asset, sec / 2, sec));
        // Leaves a gap above the ids that the tests assign by hand, so a clip with id 10 or 11
        // must have come from the counter.
        fieldsOf (p).nextClipId = 10;
    }

    Project& project() { return *f.project; }
    Track& track() { return fieldsOf (*f.project).session.tracks[0]; }
    // Two seconds hold the whole clip, which sounds from 0.5 to 1.5 s, with silence on both sides.
    juce::AudioBuffer<float> render() { return test::renderClone (f.project->session(), 0, (int) (2 * sec)); }

    /** True when the call left no undo step and published nothing. */
    bool untouched (size_t undoBefore, size_t publishedBefore) const
    {
        return f.project->undoSteps().size() == undoBefore && f.published.size() == publishedBefore;
    }

    test::PublishingProject f;
    // Declared after f, so this reference is released before the project is destroyed.
    std::shared_ptr<Asset> asset;
};

std::vector<juce::String> namesOf (const Track& t)
{
    std::vector<juce::String> names;
    for (auto& v : t.versions)
        names.push_back (v.name);
    return names;
}
} // namespace

TEST (TrackVersions, NewEmptyVersionIsSilentAndSwitchingBackPlaysTheClipsAgain)
{
    VersionFixture fx;
    auto& p = fx.project();
    const auto original = fx.render();
    // Makes sure the clip is audible at first; otherwise the silence expected later would prove
    // nothing.
    ASSERT_TRUE (test::soundsIn (original, (int) sec / 2, (int) sec));

    // The first call also turns the existing clips into V1, so the new version gets number 2. A
    // name of blanks falls back to "V2".
    EXPECT_EQ (p.tracks().newVersion (1, "  ", false), 2);
    EXPECT_EQ (namesOf (fx.track()), (std::vector<juce::String> { "V1", "V2" }));
    EXPECT_EQ (fx.track().activeVersion, 2);
    EXPECT_TRUE (fx.track().clips.empty());
    EXPECT_FALSE (test::soundsIn (fx.render(), 0, (int) (2 * sec))) << "the new empty version plays nothing";
    ASSERT_EQ (fx.track().versions[0].clips.size(), 1u) << "V1 keeps the clips";

    p.tracks().selectVersion (1, 1);
    EXPECT_EQ (fx.track().activeVersion, 1);
    EXPECT_EQ (test::firstDifference (fx.render(), 0, original, 0, (int) (2 * sec)), -1) << "V1 plays as before";

    // A clip added to V1 is kept when the track switches away and back.
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (5, fx.asset, 3 * sec, sec));
    // Clip 5 was added to the track's list only, so leaving V1 has to store that list, or coming
    // back would show one clip.
    p.tracks().selectVersion (1, 2);
    EXPECT_TRUE (fx.track().clips.empty());
    p.tracks().selectVersion (1, 1);
    EXPECT_EQ (fx.track().clips.size(), 2u);

    // The last two switches went from 1 to 2 and from 2 to 1. Undoing them one at a time passes
    // through version 2 and ends at 1.
    p.undo();
    p.undo();
    EXPECT_EQ (fx.track().activeVersion, 1) << "each switch is one undo step";
}

TEST (TrackVersions, DuplicatingGivesNewIdsAtTheSamePositions)
{
    VersionFixture fx;
    auto& p = fx.project();
    // Selected beforehand so that the empty selection at the end shows that duplicating clears it;
    // clip 1 is then no longer in the active list.
    p.selector().setSelectedClips ({ 1 });
    EXPECT_EQ (p.tracks().newVersion (1, " Alternativa ", true), 2);

    auto& t = fx.track();
    EXPECT_EQ (namesOf (t), (std::vector<juce::String> { "V1", "Alternativa" }));
    ASSERT_EQ (t.clips.size(), 1u);
    EXPECT_EQ (t.clips[0].id, 10) << "from the clip counter";
    EXPECT_EQ (fieldsOf (p).nextClipId, 11);
    EXPECT_EQ (t.clips[0].start, sec / 2);
    EXPECT_EQ (t.clips[0].length, sec);
    // The active version's entry holds the copy too, while V1 keeps the original clip under id 1.
    EXPECT_EQ (t.versions[1].clips[0].id, 10);
    EXPECT_EQ (t.versions[0].clips[0].id, 1);
    EXPECT_TRUE (p.selection().clips.empty());
}

TEST (TrackVersions, DeletingTheActiveOneActivatesTheFirstOther)
{
    VersionFixture fx;
    auto& p = fx.project();
    p.tracks().newVersion (1, "", true);     // V2, clip 10
    p.tracks().newVersion (1, "", false);    // V3, empty, active

    // Deleting the active V3 goes to V1, the first in the list, and not to its neighbour V2.
    p.tracks().deleteVersion (1, 3);
    auto& t = fx.track();
    EXPECT_EQ (namesOf (t), (std::vector<juce::String> { "V1", "V2" }));
    EXPECT_EQ (t.activeVersion, 1);
    ASSERT_EQ (t.clips.size(), 1u);
    EXPECT_EQ (t.clips[0].id, 1);

    // Counted again here because the calls above have already added steps.
    const auto undoBefore = p.undoSteps().size();
    const auto publishedBefore = fx.f.published.size();
    p.tracks().deleteVersion (1, 7);
    EXPECT_TRUE (fx.untouched (undoBefore, publishedBefore)) << "no such version";

    p.tracks().deleteVersion (1, 1);
    EXPECT_TRUE (t.versions.empty()) << "one version left: a plain clip list";
    EXPECT_EQ (t.activeVersion, 0);
    ASSERT_EQ (t.clips.size(), 1u);
    EXPECT_EQ (t.clips[0].id, 10) << "V2's clips stay on the track";

    p.undo();
    // Read through fx.track() again, since undo may replace the tracks that t refers to.
    EXPECT_EQ (fx.track().versions.size(), 2u);
    EXPECT_EQ (fx.track().activeVersion, 1);
}

TEST (TrackVersions, VersionsToLanesAndBack)
{
    VersionFixture fx;
    auto& p = fx.project();
    p.tracks().newVersion (1, "", true);                       // V2 with clip 10, active
    // Written to the track's list while V2 is active; the switch on the next line stores it in V2
    // and leaves V1 unmuted.
    fieldsOf (p).session.tracks[0].clips[0].muted = true;        // muted in V2 only
    p.tracks().selectVersion (1, 1);

    // Returns how many versions were added as lanes. V2's clip 10 is copied under the next counter
    // value, 11, and lies exactly over clip 1, which forces a second lane.
    EXPECT_EQ (p.tracks().versionsToLanes (1), 1);
    auto& t = fx.track();
    EXPECT_TRUE (t.versions.empty());
    EXPECT_EQ (t.activeVersion, 0);
    EXPECT_TRUE (t.lanes);
    ASSERT_EQ (t.clips.size(), 2u);
    EXPECT_EQ (t.clips[0].id, 1);
    EXPECT_FALSE (t.clips[0].muted);
    EXPECT_EQ (t.clips[1].id, 11) << "the added copy gets a new id";
    EXPECT_TRUE (t.clips[1].muted);
    // Asserted first because back() on an empty list is undefined.
    ASSERT_FALSE (fx.f.published.empty());
    EXPECT_EQ (fx.f.published.back()->tracks[0].clips[1].lane, 1) << "the added clip lies on its own lane";

    // Lane 0 stays on the track as the active V1, and lane 1 becomes the one new version that the
    // result counts.
    EXPECT_EQ (p.tracks().lanesToVersions (1), 1);
    EXPECT_EQ (namesOf (t), (std::vector<juce::String> { "V1", "Corsia 2" }));
    EXPECT_EQ (t.activeVersion, 1);
    EXPECT_FALSE (t.lanes);
    ASSERT_EQ (t.clips.size(), 1u);
    EXPECT_EQ (t.clips[0].id, 1);
    ASSERT_EQ (t.versions[1].clips.size(), 1u);
    EXPECT_EQ (t.versions[1].clips[0].id, 11) << "lanes to versions keeps the ids";
    EXPECT_FALSE (t.versions[1].clips[0].muted) << "the other version plays when chosen";
}

TEST (TrackVersions, LanesFollowOverlapsAndATrackWithoutOverlapsStays)
{
    VersionFixture fx;
    auto& p = fx.project();
    auto& clips = fieldsOf (p).session.tracks[0].clips;
    // The clips cover 0 to 10, 5 to 15 and 10 to 20 s. The second overlaps both others; the third
    // only touches the end of the first.
    clips = { test::makeClip (1, fx.asset, 0, 10 * sec), test::makeClip (2, fx.asset, 5 * sec, 10 * sec),
              test::makeClip (3, fx.asset, 10 * sec, 10 * sec) };
    // Lanes are assigned on a copy, so lanesToVersions() below gets no lane numbers from this
    // call.
    auto copy = p.session();
    copy.assignLanes();
    EXPECT_EQ (copy.tracks[0].clips[0].lane, 0);
    EXPECT_EQ (copy.tracks[0].clips[1].lane, 1);
    EXPECT_EQ (copy.tracks[0].clips[2].lane, 0) << "a clip starting where another ends shares its lane";

    // Clips 1 and 3 share lane 0 and stay on the track; clip 2 alone moves to the second version.
    EXPECT_EQ (p.tracks().lanesToVersions (1), 1);
    EXPECT_EQ (fx.track().clips.size(), 2u);
    EXPECT_EQ (fx.track().versions[1].clips[0].id, 2);

    VersionFixture apart;
    auto& q = apart.project();
    // Runs from 2 to 3 s, clear of the first clip's end at 1.5 s, so there is just one lane and
    // nothing to convert.
    fieldsOf (q).session.tracks[0].clips.push_back (test::makeClip (2, apart.asset, 2 * sec, sec));
    const auto publishedBefore = apart.f.published.size();
    EXPECT_EQ (q.tracks().lanesToVersions (1), 0);
    EXPECT_TRUE (apart.untouched (0, publishedBefore));
    EXPECT_TRUE (apart.track().versions.empty());
    EXPECT_EQ (q.tracks().lanesToVersions (2), 0) << "a track without clips";
    EXPECT_EQ (q.tracks().lanesToVersions (99), 0);
}

TEST (TrackVersions, LockedOrFrozenTracksRefuseAllButRenaming)
{
    for (bool frozen : { false, true })
    {
        VersionFixture fx;
        auto& p = fx.project();
        // Gives selectVersion() and deleteVersion() something to act on, so that an unchanged
        // track means they refused.
        p.tracks().newVersion (1, "", false);
        // These two clips overlap from 0.5 to 1 s, so the track has more than one lane when
        // lanesToVersions() is called.
        fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (2, fx.asset, 0, sec));
        fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (3, fx.asset, sec / 2, sec));
        if (frozen)
            fieldsOf (p).session.tracks[0].frozen = fx.asset;
        else
            fieldsOf (p).session.tracks[0].locked = true;

        // A copy by value, so later changes to the track cannot alter what it is compared with.
        const auto before = p.session().tracks[0];
        const auto undoBefore = p.undoSteps().size();
        const auto publishedBefore = fx.f.published.size();
        const auto what = frozen ? "frozen" : "locked";

        EXPECT_EQ (p.tracks().newVersion (1, "", true), 0) << what;
        p.tracks().selectVersion (1, 1);
        p.tracks().deleteVersion (1, 1);
        EXPECT_EQ (p.tracks().versionsToLanes (1), 0) << what;
        EXPECT_EQ (p.tracks().lanesToVersions (1), 0) << what;
        EXPECT_TRUE (fx.untouched (undoBefore, publishedBefore)) << what;
        EXPECT_EQ (fx.track().activeVersion, before.activeVersion) << what;
        EXPECT_EQ (fx.track().versions.size(), before.versions.size()) << what;
        EXPECT_EQ (fx.track().clips.size(), before.clips.size()) << what;

        // Renaming works in both states: the name is trimmed and one undo step is added. The blank
        // name after it must add none, hence undoBefore + 1.
        p.tracks().renameVersion (1, 1, "  Prima ");
        EXPECT_EQ (fx.track().versions[0].name, "Prima") << what;
        p.tracks().renameVersion (1, 1, "   ");
        EXPECT_EQ (p.undoSteps().size(), undoBefore + 1) << "an empty name is refused";
    }
}

TEST (TrackVersions, SoloLanePlaysThatLaneOnly)
{
    VersionFixture fx;
    auto& p = fx.project();
    auto other = test::wavAsset (fx.f.formats, "other", sec, 2);
    // Overlaps the first clip between 1 and 1.5 s, which puts it on lane 1.
    fieldsOf (p).session.tracks[0].clips.push_back (test::makeClip (2, other, sec, sec));   // 1 .. 2 s, lane 1
    const auto all = fx.render();

    const auto undoBefore = p.undoSteps().size();
    const auto publishedBefore = fx.f.published.size();
    p.tracks().toggleSoloLane (1, 1);
    EXPECT_EQ (fx.track().soloLane, 1);
    EXPECT_EQ (p.undoSteps().size(), undoBefore) << "no undo step";
    EXPECT_EQ (fx.f.published.size(), publishedBefore + 1) << "published";

    const auto solo = fx.render();
    // Clip 2 starts at 1 s, so sound before that could only come from lane 0.
    EXPECT_FALSE (test::soundsIn (solo, 0, (int) sec)) << "lane 0 alone is silent";
    // Compared from 1.5 s, where the first clip has ended; between 1 and 1.5 s the full render
    // mixes both lanes.
    EXPECT_EQ (test::firstDifference (solo, (int) (3 * sec / 2), all, (int) (3 * sec / 2), (int) sec / 2), -1)
        << "where lane 1 plays alone it sounds as before";
    EXPECT_TRUE (test::soundsIn (solo, (int) (3 * sec / 2), (int) sec / 2));

    // Choosing the lane that is already solo switches solo off, and -1 stands for no solo lane.
    p.tracks().toggleSoloLane (1, 1);
    EXPECT_EQ (fx.track().soloLane, -1);
    EXPECT_EQ (test::firstDifference (fx.render(), 0, all, 0, (int) (2 * sec)), -1);
}

TEST (TrackVersions, LanesDisplayIsViewState)
{
    VersionFixture fx;
    auto& p = fx.project();
    const auto publishedBefore = fx.f.published.size();
    // Cleared so that isModified() afterwards reflects the call under test.
    fieldsOf (p).modified = false;
    // Track 2 is left out and must stay as it was, and the unknown id 99 must not keep tracks 1
    // and 3 from changing.
    p.tracks().setTracksLanes ({ 1, 3, 99 }, true);
    EXPECT_TRUE (p.session().tracks[0].lanes);
    EXPECT_FALSE (p.session().tracks[1].lanes);
    EXPECT_TRUE (p.session().tracks[2].lanes);
    EXPECT_TRUE (p.isModified());
    EXPECT_TRUE (fx.untouched (0, publishedBefore)) << "no undo step, nothing published";
}
