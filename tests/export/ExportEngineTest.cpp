// The export engine's render pass and its one-track render.

#include "export/ExportEngine.h"

#include "support/Clicks.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

struct TrackRender
{
    bool ok = false;
    juce::String error;
    juce::AudioBuffer<float> audio;
};

TrackRender renderTrack (const Session& s, int trackId, juce::int64 length, const std::function<bool (double)>& progress = {})
{
    TrackRender r;
    const auto file = scratchFolder().getNonexistentChildFile ("track", ".wav", false);
    runOnJobThread ([&] { r.ok = renderTrackToFile (s, trackId, rate, length, file, progress, r.error); });
    if (r.ok)
    {
        double fileRate = 0.0;
        r.audio = readAudioFile (file, fileRate);
        EXPECT_EQ (fileRate, rate);
    }
    return r;
}
} // namespace

// The track plays pre-fader and alone: fader, pan, mute, polarity, automation, limiter,
// sends, bus and the other track's solo are left out; trim and inserts stay, with their
// latency taken out; a reference flag and a frozen render change nothing.
TEST (ExportEngine, OneTrackRenderIsTheTrackAloneBeforeItsFader)
{
    constexpr int length = 24000, at = 1000;
    Session s;
    auto& track = addTrack (s, impulseAsset (length, at, 0.5f));
    const auto id = track.id;
    track.reference = true;
    track.frozen = levelAsset (length, 0.3f);
    track.volAuto = { { 1, 0, -40.0f } };

    auto& live = *track.live;
    live.trim = 6.0f;
    live.volumeDb = -20.0f;
    live.pan = 0.7f;
    live.mute = true;
    live.invert = true;
    live.autoMode = 1;
    live.limiter = true;
    live.outBus = 2;
    live.sendA = 0.0f;
    live.sendB = 0.0f;
    CountingMaker copies;
    auto& insert = addInsert (live, 0.5f, 480, true, &copies.maker);

    auto& other = addTrack (s, impulseAsset (length, 3000, 0.25f));
    other.live->solo = true;

    // Buses that would colour or shift anything that reached them.
    auto& auxInsert = addInsert (*s.aux[0], 4.0f, 300, true, &copies.maker);
    auto& groupInsert = addInsert (*s.groups[1], 4.0f, 200, true, &copies.maker);
    auto& masterInsert = addInsert (*s.master, 4.0f, 100, true, &copies.maker);

    const auto r = renderTrack (s, id, length);
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.audio.getNumChannels(), 2);
    ASSERT_EQ (r.audio.getNumSamples(), length);

    const float expected = 0.5f * std::pow (10.0f, 6.0f / 20.0f) * 0.5f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto found = nonZero (r.audio, ch);
        ASSERT_EQ (found.size(), 1u) << "channel " << ch << ": " << describe (found);
        ASSERT_EQ (found.begin()->first, at) << describe (found);
        EXPECT_NEAR (found.begin()->second, expected, 1e-6f);
    }

    // An instance of the track's insert ran offline; the buses' inserts had none, and no
    // live instance ran.
    ASSERT_TRUE (copies.waitUntilGone());   // the render's instances go on this thread
    EXPECT_EQ (copies.made.load(), 1);
    EXPECT_GT (copies.blocks.load(), 0);
    EXPECT_EQ (copies.realtimeBlocks.load(), 0);
    EXPECT_EQ (insert.blocks.load() + auxInsert.blocks.load() + groupInsert.blocks.load() + masterInsert.blocks.load(), 0);
    EXPECT_FALSE (insert.isNonRealtime());

    // The live strip is untouched.
    EXPECT_EQ (live.volumeDb.load(), -20.0f);
    EXPECT_TRUE (live.mute.load());
    EXPECT_EQ (live.outBus.load(), 2);
}

TEST (ExportEngine, OneTrackRenderRefusesAnUnknownTrackAndStopsWhenCancelled)
{
    Session s;
    addTrack (s, levelAsset (48000, 0.1f));

    const auto unknown = renderTrack (s, 42, 48000);
    EXPECT_FALSE (unknown.ok);
    EXPECT_EQ (unknown.error, "La traccia non c'e' piu'.");

    int asked = 0;
    const auto cancelled = renderTrack (s, 1, 48000 * 10, [&] (double) { return ++asked < 3; });
    EXPECT_FALSE (cancelled.ok);
    EXPECT_EQ (cancelled.error, "Esportazione annullata.");
    EXPECT_EQ (asked, 3);
}

// The render pass starts at its start and lasts its length: what it writes is the live
// render of that range.
TEST (ExportEngine, RenderPassWritesTheRangeAsPlaybackRendersIt)
{
    constexpr int length = 30000, from = 5000, count = 20000;
    Session s;
    addTrack (s, levelAsset (length, 0.2f));
    addInsert (*addTrack (s, impulseAsset (length, 9000, 0.7f)).live, 1.0f, 256);
    s.tracks[0].live->pan = -0.5f;

    const auto heard = renderClone (s, 0, length + 256);
    const auto file = scratchFolder().getChildFile ("pass.wav");
    bool ok = false;
    juce::String error;
    runOnJobThread ([&] { ok = renderSessionToFile (s, rate, from, count, false, file, nullptr, {}, error); });
    ASSERT_TRUE (ok) << error;

    double fileRate = 0.0;
    const auto written = readAudioFile (file, fileRate);
    ASSERT_EQ (written.getNumSamples(), count);
    EXPECT_EQ (firstDifference (written, 0, heard, from + 256, count), -1);
}
