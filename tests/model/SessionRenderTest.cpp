#include "model/Session.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

TEST (SessionRender, CloneHasFreshStripsWithTheSameSettingsAndChains)
{
    Session s;
    s.sampleRate = 44100.0;
    auto& track = addTrack (s, levelAsset (1000, 0.5f));
    track.live->volumeDb = -7.0f;
    track.live->sendB = -3.0f;
    track.live->mono = true;
    track.live->peakL = 0.7f;
    track.live->prepareRenderMemory();
    track.live->getRenderMemory()->delayLineL[5] = 1.0f;
    track.live->pendingInserts.push_back ({ "<x/>", "", false });
    addInsert (*track.live, 0.5f, 10);
    Clip later = track.clips[0];
    later.id = 2;
    later.start = 600; // overlaps the first clip by 400 samples
    track.clips.push_back (later);
    s.master->ceiling = -3.0f;
    addInsert (*s.groups[3], 1.0f, 20);
    s.trackGroups.push_back ({ 1, "Gruppo", false });
    s.video = std::make_shared<VideoAsset>();
    s.markers.push_back ({});
    s.adrCues.push_back ({});

    Session clone;
    s.cloneForRender (clone);

    EXPECT_EQ (clone.sampleRate, 44100.0);
    ASSERT_EQ (clone.tracks.size(), 1u);
    EXPECT_EQ (clone.markers.size(), 1u);
    EXPECT_EQ (clone.adrCues.size(), 1u);
    EXPECT_TRUE (clone.trackGroups.empty());
    EXPECT_EQ (clone.video, nullptr);

    const auto& live = *clone.tracks[0].live;
    EXPECT_NE (clone.tracks[0].live, s.tracks[0].live);
    EXPECT_EQ (live.volumeDb.load(), -7.0f);
    EXPECT_EQ (live.sendB.load(), -3.0f);
    EXPECT_FALSE (live.mono.load());
    EXPECT_EQ (live.peakL.load(), 0.0f);
    ASSERT_NE (live.getRenderMemory(), nullptr) << "a track with clips is ready to play";
    EXPECT_EQ (live.getRenderMemory()->delayLineL[5], 0.0f);
    EXPECT_TRUE (live.pendingInserts.empty());
    EXPECT_EQ (live.chain, s.tracks[0].live->chain) << "the plug-in instances are the live ones";
    EXPECT_EQ (clone.tracks[0].clips[0].asset, s.tracks[0].clips[0].asset);

    EXPECT_EQ (clone.tracks[0].clips[1].xfadeIn, 400) << "crossfades recomputed on the clone";
    EXPECT_EQ (clone.tracks[0].clips[1].lane, 1) << "lanes recomputed on the clone";

    for (size_t b = 0; b < 4; ++b)
        EXPECT_NE (clone.groups[b], s.groups[b]);
    EXPECT_EQ (clone.groups[3]->chain, s.groups[3]->chain);
    EXPECT_NE (clone.master, s.master);
    EXPECT_EQ (clone.master->ceiling.load(), -3.0f);

    // Changing the clone's strips leaves the live ones alone.
    clone.tracks[0].live->volumeDb = 0.0f;
    EXPECT_EQ (s.tracks[0].live->volumeDb.load(), -7.0f);
}

TEST (SessionRender, LatencyIsSlowestTrackPlusSlowestBus)
{
    Session s;
    addInsert (*addTrack (s, levelAsset (10, 0.5f)).live, 1.0f, 100);
    auto& limited = addTrack (s, levelAsset (10, 0.5f));
    limited.live->limiter = true;                                  // 143 at 48 kHz
    auto& frozen = addTrack (s, levelAsset (10, 0.5f));
    addInsert (*frozen.live, 1.0f, 5000);                          // does not run while frozen
    frozen.frozen = levelAsset (10, 0.5f);
    addInsert (*s.aux[1], 1.0f, 30);
    addInsert (*s.groups[0], 1.0f, 70);
    addInsert (*s.master, 1.0f, 900);                              // the master is not a bus

    EXPECT_EQ (s.latencySamples(), 143 + 70);

    s.sampleRate = 4000.0;
    EXPECT_EQ (s.latencySamples(), 100 + 70) << "the limiter's look-ahead follows the rate (15 at 4 kHz)";
}
