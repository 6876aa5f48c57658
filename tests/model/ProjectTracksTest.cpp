/*
 * Checks adding, removing, moving, duplicating, renaming and grouping tracks. The tests change the
 * session mostly through p.tracks() and then compare the order of ids and the groups, read as two
 * parallel lists. They also count undo steps and publishes, because calls differ here: a reference
 * flag does both, a locked or hidden flag does neither, and live strip values record no step.
 * Track ids count up from 1 and stay with their track when it moves.
 */
#include "model/TrackRole.h"
#include "support/GainTestProcessor.h"
#include "support/MessageLoop.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// In session order, so entry i here and entry i of groupsOf describe the same track.
std::vector<int> trackIds (const Project& p)
{
    std::vector<int> ids;
    for (auto& t : p.session().tracks)
        ids.push_back (t.id);
    return ids;
}

// A 0 stands for a track without a group.
std::vector<int> groupsOf (const Project& p)
{
    std::vector<int> groups;
    for (auto& t : p.session().tracks)
        groups.push_back (t.group);
    return groups;
}
} // namespace

TEST (ProjectTracks, AddRemoveAndRoleTracks)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    p.newSession (false);

    const auto first = p.tracks().addTrack();
    EXPECT_EQ (first, 1);
    EXPECT_EQ (p.session().tracks[0].name, "Audio 1");
    EXPECT_EQ (p.session().tracks[0].colour.getARGB(), 0xffe5584cu);
    EXPECT_EQ (p.selection().currentTrack, first);
    EXPECT_EQ (p.undoSteps().size(), 1u);

    const auto role = p.tracks().addRoleTrack ("  Dialoghi ", roleDialogue, juce::Colours::red, 9);
    auto* t = p.findTrack (role);
    EXPECT_EQ (t->name, "  Dialoghi ") << "the given name stays untrimmed";
    EXPECT_EQ (t->colour, juce::Colours::red);
    EXPECT_EQ (t->live->outBus.load(), 4) << "bus limited to 0..4";
    EXPECT_EQ (t->live->trackType.load(), (int) roleDialogue);
    EXPECT_EQ (p.selection().currentTrack, role);

    const auto plain = p.tracks().createCurrentTrack();
    EXPECT_EQ (p.selection().currentTrack, plain);
    // The two steps come from addTrack and addRoleTrack. createCurrentTrack leaves it to its
    // caller to record one.
    EXPECT_EQ (p.undoSteps().size(), 2u) << "no undo step of its own";

    p.tracks().removeTrack (777);
    EXPECT_EQ (p.undoSteps().size(), 2u);
    p.tracks().removeTrack (role);
    // The remaining tracks keep their ids; a removal does not renumber them.
    EXPECT_EQ (trackIds (p), (std::vector<int> { 1, 3 }));
    p.undo();
    EXPECT_EQ (trackIds (p), (std::vector<int> { 1, 2, 3 }));
}

TEST (ProjectTracks, MovingSettlesTheGroup)
{
    juce::AudioFormatManager formats;
    // A new project starts with four tracks, which is why two more make six.
    Project p (formats, 48000.0);
    p.tracks().createTrack();
    p.tracks().createTrack();   // six tracks, ids 1..6
    const int a = p.tracks().addGroup ("A");
    const int b = p.tracks().addGroup ("B");
    const auto start = p.session();

    // groups and after list the groups by position before and after the move. to is the index in
    // the finished list: moving 0 to 2 turns ids 1, 2, 3, 4 into 2, 3, 1, 4.
    struct Case { const char* name; std::vector<int> groups; int from, to; std::vector<int> order, after; };
    // The new neighbours decide. In the first case track 1 lands between 3 and 4, both in b, and
    // joins b. In the third it lands between 2 in a and 3 in b, and keeps a because one neighbour
    // shares it. In the fourth track 5 lands between a track in a and one in no group, neither of
    // them its own b, so it ends with 0.
    const Case cases[] = {
        { "between two tracks of another group joins it", { a, a, b, b, 0, 0 }, 0, 2,
          { 2, 3, 1, 4, 5, 6 }, { a, b, b, b, 0, 0 } },
        { "to the top above an ungrouped track leaves the group", { 0, a, a, b, b, 0 }, 3, 0,
          { 4, 1, 2, 3, 5, 6 }, { 0, 0, a, a, b, 0 } },
        { "at the edge of its own group keeps it", { a, a, b, b, 0, 0 }, 0, 1,
          { 2, 1, 3, 4, 5, 6 }, { a, a, b, b, 0, 0 } },
        { "between a foreign group and no group leaves its own", { a, a, 0, b, b, 0 }, 4, 2,
          { 1, 2, 5, 3, 4, 6 }, { a, a, 0, 0, b, 0 } },
        { "to the bottom below an ungrouped track", { a, a, b, b, 0, 0 }, 1, 99,
          { 1, 3, 4, 5, 6, 2 }, { a, b, b, 0, 0, 0 } },
    };
    for (auto& c : cases)
    {
        // Each case starts from the same order, since a move changes both the order and the
        // groups.
        fieldsOf (p).session = start;
        for (size_t i = 0; i < c.groups.size(); ++i)
            fieldsOf (p).session.tracks[i].group = c.groups[i];

        p.tracks().moveTrack (c.from, c.to);
        EXPECT_EQ (trackIds (p), c.order) << c.name;
        EXPECT_EQ (groupsOf (p), c.after) << c.name;
    }

    // Indices run from 0 to 5, so -1 and 6 are refused as a source, while a target that is too
    // high is limited.
    const auto depth = p.undoSteps().size();
    p.tracks().moveTrack (-1, 2);
    p.tracks().moveTrack (6, 0);
    p.tracks().moveTrack (5, 99);   // limited to the last index: no move
    EXPECT_EQ (p.undoSteps().size(), depth);
}

TEST (ProjectTracks, DuplicateSharesNoClipIdAndGetsItsOwnStrip)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    auto asset = test::makeAsset ("a", 1000);
    auto& src = fieldsOf (p).session.tracks[1];
    // One clip on the track and three in its versions make the four ids expected in the copy.
    src.clips.push_back (test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 100));
    src.versions.push_back ({ 1, "V1", { test::makeClip (fieldsOf (p).nextClipId++, asset, 0, 10), test::makeClip (fieldsOf (p).nextClipId++, asset, 20, 10) } });
    src.versions.push_back ({ 2, "V2", { test::makeClip (fieldsOf (p).nextClipId++, asset, 5, 10) } });
    src.group = 0;
    src.live->volumeDb = -4.0f;
    // Set so that the unarmed copy shows a deliberate reset, while volume and EQ are carried over.
    src.live->armed = true;
    src.live->eq.bands[1].gain = 3.0f;
    auto chain = std::make_shared<InsertChain>();
    auto slot = std::make_shared<InsertSlot>();
    slot->processor = std::make_unique<test::GainTestProcessor> (0.5f);
    chain->slots.push_back (slot);
    src.live->setChain (chain);
    // src refers to an element of the track list, and inserting the copy may move the elements.
    // The id is kept instead, and both tracks are looked up again afterwards.
    const auto srcId = src.id;

    p.tracks().duplicateTrack (srcId);
    ASSERT_EQ (p.session().tracks.size(), 5u);
    const auto& source = p.session().tracks[1];
    const auto& copy = p.session().tracks[2];
    EXPECT_EQ (copy.name, source.name + " copia");
    EXPECT_EQ (copy.id, 5);
    EXPECT_EQ (p.selection().currentTrack, copy.id);

    std::set<juce::int64> sourceIds, copyIds;
    auto collect = [] (const Track& t, std::set<juce::int64>& ids)
    {
        for (auto& c : t.clips)
            ids.insert (c.id);
        for (auto& v : t.versions)
            for (auto& c : v.clips)
                ids.insert (c.id);
    };
    collect (source, sourceIds);
    collect (copy, copyIds);
    // A set drops equal ids, so a size of 4 also shows that the copy's clips have ids distinct
    // from each other.
    EXPECT_EQ (copyIds.size(), 4u);
    for (auto id : copyIds)
        EXPECT_EQ (sourceIds.count (id), 0u) << "clip id " << id << " shared";

    // Each track needs a strip of its own; with a shared one, a volume change on the copy would
    // also change the source.
    EXPECT_NE (copy.live, source.live);
    EXPECT_EQ (copy.live->volumeDb.load(), -4.0f);
    EXPECT_EQ (copy.live->eq.bands[1].gain.load(), 3.0f);
    EXPECT_FALSE (copy.live->armed.load());
    EXPECT_EQ (copy.live->chain, nullptr) << "no inserts";
    // The clips are new but the audio is not copied: both point to the same asset.
    EXPECT_EQ (copy.clips[0].asset, source.clips[0].asset);

    p.tracks().duplicateTrack (999);
    EXPECT_EQ (p.session().tracks.size(), 5u);
}

TEST (ProjectTracks, NamesFlagsAndRoles)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    const int id = p.session().tracks[0].id;

    p.tracks().renameTrack (id, "  Voce  ");
    EXPECT_EQ (p.findTrack (id)->name, "Voce");
    const auto depth = p.undoSteps().size();
    // A blank name keeps the old one, yet the call still records a step. renameGroup records none
    // in that case.
    p.tracks().renameTrack (id, "   ");
    EXPECT_EQ (p.findTrack (id)->name, "Voce");
    EXPECT_EQ (p.undoSteps().size(), depth + 1);

    const auto published = fixture.published.size();
    // Cleared so that the check below shows the two view flags mark the project as modified.
    fieldsOf (p).modified = false;
    p.tracks().setTracksLocked ({ id, 999 }, true);
    p.tracks().setTracksHidden ({ id }, true);
    EXPECT_TRUE (p.findTrack (id)->locked);
    EXPECT_TRUE (p.findTrack (id)->hidden);
    EXPECT_TRUE (p.isModified());
    EXPECT_EQ (fixture.published.size(), published) << "view state publishes nothing";
    EXPECT_EQ (p.undoSteps().size(), depth + 1);

    // Unlike locked and hidden, the reference flag is an edit with an undo step, and it is
    // published.
    p.tracks().setTracksReference ({ id }, true);
    EXPECT_TRUE (p.findTrack (id)->reference);
    EXPECT_EQ (p.undoSteps().size(), depth + 2);
    EXPECT_EQ (fixture.published.size(), published + 1);

    // A value other than the default would be lost if setTrackRole set the bus as addRoleTrack
    // does.
    p.findTrack (id)->live->outBus = 3;
    p.tracks().setTrackRole (id, roleGuide);
    EXPECT_EQ (p.findTrack (id)->live->trackType.load(), (int) roleGuide);
    EXPECT_EQ (p.findTrack (id)->live->outBus.load(), 3) << "the bus is not changed";
    EXPECT_EQ (p.undoSteps().size(), depth + 2);
}

TEST (ProjectGroups, AddJoinLeaveAndCollapse)
{
    test::PublishingProject fixture;
    auto& p = *fixture.project;
    p.tracks().createTrack();
    p.tracks().createTrack();   // ids 1..6

    const auto g = p.tracks().addGroup ("  ");
    // Group ids start at 1, which leaves 0 free to mean no group.
    EXPECT_EQ (g, 1);
    EXPECT_EQ (p.findGroup (g)->name, "Gruppo");
    auto depth = p.undoSteps().size();
    // The name is trimmed and compared without case, so this finds Gruppo and returns its id
    // instead of adding a group.
    EXPECT_EQ (p.tracks().addGroup ("  gruppo "), g) << "existing name, any case";
    EXPECT_EQ (p.undoSteps().size(), depth) << "no undo step";
    const auto second = p.tracks().addGroup ("Effetti");
    EXPECT_EQ (second, 2);

    // grouping tracks at 0 and 3 into a group whose only member is at 5
    fieldsOf (p).session.tracks[5].group = second;
    // Collapsed beforehand, because groupTracks has to open the group it adds tracks to.
    writableGroup (p, second)->collapsed = true;
    p.tracks().groupTracks ({ 1, 4 }, second);
    // Tracks 1 and 4 leave positions 0 and 3 and follow the existing member, track 6, in their old
    // order. The tracks outside the group close up in front.
    EXPECT_EQ (trackIds (p), (std::vector<int> { 2, 3, 5, 6, 1, 4 }));
    EXPECT_EQ (groupsOf (p), (std::vector<int> { 0, 0, 0, second, second, second }));
    EXPECT_FALSE (p.findGroup (second)->collapsed);

    depth = p.undoSteps().size();
    p.tracks().groupTracks ({ 1 }, second);
    EXPECT_EQ (p.undoSteps().size(), depth) << "already in the group";
    p.tracks().groupTracks ({ 1 }, 42);
    EXPECT_EQ (p.undoSteps().size(), depth) << "unknown group";

    // leaving a group does not move the track
    p.tracks().setTrackGroup (1, 0);
    // Track 1 now stands between 6 and 4, both still in the group, so members of a group need not
    // be adjacent.
    EXPECT_EQ (trackIds (p), (std::vector<int> { 2, 3, 5, 6, 1, 4 }));
    EXPECT_EQ (p.findTrack (1)->group, 0);

    p.tracks().renameGroup (second, "  FX ");
    EXPECT_EQ (p.findGroup (second)->name, "FX");
    depth = p.undoSteps().size();
    p.tracks().renameGroup (second, " ");
    p.tracks().renameGroup (99, "x");
    EXPECT_EQ (p.undoSteps().size(), depth);

    const auto published = fixture.published.size();
    p.tracks().setGroupCollapsed (second, true);
    EXPECT_TRUE (p.findGroup (second)->collapsed);
    EXPECT_EQ (fixture.published.size(), published);

    // The second argument chooses between mute and solo, the third is the value. Both must hold
    // afterwards on tracks 6 and 4, and track 1 between them must have neither.
    p.tracks().setGroupMuteSolo (second, true, true);
    p.tracks().setGroupMuteSolo (second, false, true);
    for (auto& t : p.session().tracks)
    {
        EXPECT_EQ (t.live->solo.load(), t.group == second) << t.id;
        EXPECT_EQ (t.live->mute.load(), t.group == second) << t.id;
    }
    EXPECT_EQ (p.undoSteps().size(), depth) << "live values record no undo step";

    // Removes the group alone; its tracks stay in the session and go back to 0.
    p.tracks().removeGroup (second);
    EXPECT_EQ (p.findGroup (second), nullptr);
    for (auto& t : p.session().tracks)
        EXPECT_EQ (t.group, 0);
    depth = p.undoSteps().size();
    p.tracks().removeGroup (12345);
    EXPECT_EQ (p.undoSteps().size(), depth + 1) << "an undo step even for an unknown group";
}
