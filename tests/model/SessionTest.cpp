/*
 * Checks what a default session holds and what copying one shares. A plain copy gives editable
 * data such as clips, curves and versions its own storage, while strips, buses, assets and frozen
 * renders stay shared through pointers. Edits to the copy must therefore leave the source's data
 * alone, yet a strip value set through either one shows in both.
 */
#include "model/Session.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace
{
// One asset serves the clips of the three tracks, whose ids are 1, 11 and 21. The rest gives the
// copy test something of each nested kind: stored versions, a frozen render, a cue and a marker.
Session threeTrackSession()
{
    Session s;
    auto a = test::makeAsset ("a", 48000);
    for (int t = 0; t < 3; ++t)
    {
        Track track;
        track.id = t + 1;
        track.name = "T" + juce::String (t + 1);
        track.clips.push_back (test::makeClip (t * 10 + 1, a, 0, 48000));
        track.volAuto.push_back ({ 1, 0, -6.0f });
        s.tracks.push_back (track);
    }
    s.tracks[0].versions.push_back ({ 1, "V1", { test::makeClip (99, a, 100, 200) } });
    s.tracks[0].versions.push_back ({ 2, "V2", {} });
    s.tracks[1].frozen = test::makeAsset ("frozen", 100);
    s.adrCues.push_back ({});
    s.markers.push_back ({});
    return s;
}
} // namespace

TEST (Session, DefaultHasSevenBusStripsWithLimiterOnAtMinusOne)
{
    Session s;
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_TRUE (s.tracks.empty());
    EXPECT_EQ (s.video, nullptr);

    // One master, two aux and four group strips make up the seven.
    std::vector<std::shared_ptr<TrackLive>> buses { s.master, s.aux[0], s.aux[1] };
    buses.insert (buses.end(), s.groups.begin(), s.groups.end());
    ASSERT_EQ (buses.size(), 7u);

    // A set of raw pointers drops duplicates, so its size shows whether two buses share a strip.
    std::set<TrackLive*> distinct;
    for (auto& b : buses)
    {
        ASSERT_NE (b, nullptr);
        distinct.insert (b.get());
        EXPECT_TRUE (b->limiter.load());
        EXPECT_EQ (b->ceiling.load(), -1.0f);
    }
    EXPECT_EQ (distinct.size(), 7u) << "each bus has its own strip";
}

TEST (Session, CopyIsDeepForEditableDataAndSharesLiveObjects)
{
    auto source = threeTrackSession();
    auto copy = source;

    copy.tracks[0].clips[0].gainDb = -12.0f;
    copy.tracks[0].volAuto[0].value = 3.0f;
    copy.tracks[0].versions[0].clips[0].start = 5;
    copy.tracks[0].name = "renamed";
    copy.adrCues[0].dialogue = "battuta";
    copy.markers[0].name = "m";

    EXPECT_EQ (source.tracks[0].clips[0].gainDb, 0.0f);
    EXPECT_EQ (source.tracks[0].volAuto[0].value, -6.0f);
    EXPECT_EQ (source.tracks[0].versions[0].clips[0].start, 100);
    EXPECT_EQ (source.tracks[0].name, "T1");
    EXPECT_TRUE (source.adrCues[0].dialogue.isEmpty());
    EXPECT_TRUE (source.markers[0].name.isEmpty());

    // the strip, frozen render, assets and buses are shared
    copy.tracks[0].live->volumeDb.store (-7.5f);
    EXPECT_EQ (source.tracks[0].live->volumeDb.load(), -7.5f);
    // Comparing the pointers, not the contents, shows that both sessions hold the same object.
    EXPECT_EQ (copy.tracks[1].frozen, source.tracks[1].frozen);
    EXPECT_EQ (copy.tracks[0].clips[0].asset, source.tracks[0].clips[0].asset);
    EXPECT_EQ (copy.master, source.master);
    EXPECT_EQ (copy.aux[1], source.aux[1]);
    EXPECT_EQ (copy.groups[3], source.groups[3]);
}

TEST (Session, RecordDefaults)
{
    Clip c;
    EXPECT_EQ (c.sync, -1) << "no sync point";
    EXPECT_EQ (c.xShape, 0);

    Marker m;
    EXPECT_EQ (m.end, -1);
    EXPECT_FALSE (m.isCycle());
    EXPECT_EQ (m.colour.getARGB(), 0xffffc94du);
    m.pos = 100;
    m.end = 100;
    EXPECT_FALSE (m.isCycle()) << "an end at the position is a plain marker";
    // A cycle needs an end after its position: 100 to 100 is plain, 100 to 101 is a cycle one
    // sample long.
    m.end = 101;
    EXPECT_TRUE (m.isCycle());

    TrackGroup g;
    EXPECT_EQ (g.name, "Gruppo");

    Track t;
    ASSERT_NE (t.live, nullptr);
    EXPECT_EQ (t.soloLane, -1);
    Track other;
    EXPECT_NE (t.live, other.live) << "each new track gets its own strip";

    StripValues v;
    EXPECT_EQ (v.s0, -80.0f);
    EXPECT_EQ (v.s1, -80.0f);
}
