// The graphs of the renderers: the live one carries its strip processors over from
// publish to publish; an offline one makes instances of its own from a render copy's
// descriptions, with their saved state, and fails with the name of one it cannot make.

#include "export/Mixdown.h"
#include "engine/RenderGraph.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

TEST (RenderGraph, LiveGraphKeepsTheProcessorsOfTheStripsThatStay)
{
    Session s;
    addTrack (s, levelAsset (1000, 0.5f));
    s.tracks.emplace_back();   // nothing to play
    s.tracks.back().id = 2;
    addTrack (s, levelAsset (1000, 0.5f));

    const auto first = RenderGraph::live (s, nullptr);
    ASSERT_EQ (first->trackCount(), 3u);
    EXPECT_NE (first->track (0).memory(), nullptr);
    EXPECT_EQ (first->track (1).memory(), nullptr) << "a track with nothing to play gets no memory";
    EXPECT_NE (first->aux (0).memory(), nullptr);
    EXPECT_EQ (&first->track (0).meters(), &s.tracks[0].live->meters);

    // The next publish: a track moved to the front, one removed, one added.
    Session next = s;
    std::swap (next.tracks[0], next.tracks[2]);
    next.tracks.erase (next.tracks.begin() + 1);
    addTrack (next, levelAsset (1000, 0.5f));

    const auto second = RenderGraph::live (next, first.get());
    ASSERT_EQ (second->trackCount(), 3u);
    EXPECT_EQ (&second->track (0), &first->track (2)) << "the moved track keeps its processor";
    EXPECT_EQ (&second->track (1), &first->track (0));
    EXPECT_NE (&second->track (2), &first->track (1)) << "a new strip gets a new one";
    EXPECT_NE (second->track (2).memory(), nullptr);
    EXPECT_EQ (&second->master(), &first->master());
    EXPECT_EQ (&second->group (3), &first->group (3));

    // A track armed after the publish gets its memory when asked.
    s.tracks[1].live->armed = true;
    s.tracks[1].live->monitor = true;
    first->prepareMemory();
    EXPECT_NE (first->track (1).memory(), nullptr);
}

TEST (RenderGraph, LatencyIsSlowestTrackPlusSlowestBus)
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

    const auto graph = RenderGraph::live (s, nullptr);
    EXPECT_EQ (graph->latencySamples(), 143 + 70);
    EXPECT_EQ (graph->masterLatency (48000.0, false), 900 + 143);

    s.sampleRate = 4000.0;
    EXPECT_EQ (graph->latencySamples(), 100 + 70) << "the limiter's look-ahead follows the rate (15 at 4 kHz)";
}

TEST (RenderGraph, OfflineGraphMakesInstancesOfItsOwnFromTheCopy)
{
    std::vector<GainTestProcessor*> made;
    GainTestMaker maker;
    maker.onMade = [&] (GainTestProcessor& p) { made.push_back (&p); };

    Session s;
    auto& track = addTrack (s, levelAsset (4800, 0.5f));
    auto& liveInsert = addInsert (*track.live, 0.5f, 12, true, &maker);
    addInsert (*s.groups[1], 1.0f, 0, true, &maker);
    s.groups[1]->chain->slots[0]->bypass = true;            // bypassed: no instance
    addInsert (*s.master, 0.5f, 0, true, &maker);
    s.master->chain->slots[0]->error = "missing";           // failed live: dry here too

    Session copy;
    s.cloneForRender (copy);
    juce::String error;
    const auto graph = RenderGraph::offline (copy, 44100.0, error);
    ASSERT_NE (graph, nullptr) << error;

    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (graph->track (0).ownInsertCount(), 1u);
    EXPECT_EQ (graph->track (0).ownInsert (0), made[0]);
    EXPECT_NE (made[0], &liveInsert);
    EXPECT_TRUE (made[0]->isNonRealtime());
    EXPECT_EQ (made[0]->preparedRate.load(), 44100.0);
    EXPECT_EQ (made[0]->preparedBlockSize.load(), RenderGraph::offlineBlockSize);
    EXPECT_EQ (graph->group (1).ownInsertCount(), 0u);
    EXPECT_EQ (graph->master().ownInsertCount(), 0u);
    EXPECT_EQ (graph->latencySamples(), 12);
    EXPECT_NE (&graph->track (0).meters(), &copy.tracks[0].live->meters) << "meters of its own";

    // Rendering it runs its own instance only.
    RenderState state;
    juce::AudioBuffer<float> out (2, 512);
    state.render (*graph, 0, out, 0, 512);
    EXPECT_GT (made[0]->blocks.load(), 0);
    EXPECT_EQ (liveInsert.blocks.load(), 0);
    EXPECT_FALSE (liveInsert.isNonRealtime());
}

TEST (RenderGraph, AnInsertThatCannotBeMadeAgainFailsTheRenderWithItsName)
{
    GainTestMaker refusing;
    refusing.failWith = "no second instance";

    Session s;
    auto& track = addTrack (s, levelAsset (4800, 0.5f));
    auto& liveInsert = addInsert (*track.live, 0.5f, 0, true, &refusing);
    track.live->chain->slots[0]->name = "Vocale";

    Session copy;
    s.cloneForRender (copy);
    juce::String error;
    EXPECT_EQ (RenderGraph::offline (copy, 48000.0, error), nullptr);
    EXPECT_EQ (error, "Plug-in Vocale non disponibile per il rendering: no second instance");

    // A mix-down says so and writes nothing; live playback keeps the insert.
    const auto file = scratchFolder().getChildFile ("refused.wav");
    juce::String message;
    EXPECT_FALSE (renderMixdown (s, 48000.0, file, {}, message, 0, 4800));
    EXPECT_EQ (message, error);
    EXPECT_FALSE (file.exists());

    Renderer live;
    const auto out = renderSession (live, s, 0, 512);
    EXPECT_FLOAT_EQ (out.getSample (0, 100), 0.25f);
    EXPECT_GT (liveInsert.blocks.load(), 0);
}
