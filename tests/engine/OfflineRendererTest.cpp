// The offline renderer's worker threads: the same file whatever the thread count, the
// render's own insert instances under the pool, cancel and progress, and a parallel
// mix-down while the live engine plays the same session (the test scripts/tsan.sh runs
// under ThreadSanitizer).

#include "AudioEngineFixtures.h"
#include "engine/AudioEngine.h"
#include "export/Mixdown.h"
#include "engine/OfflineRenderer.h"
#include "fx/PluginHost.h"
#include "media/AssetLoader.h"
#include "model/StripFields.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/TestPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <cmath>
#include <set>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;

// A deterministic noise sample in -1..1 for (channel, index).
float noiseAt (int ch, juce::int64 i)
{
    auto x = (std::uint32_t) (i * 2654435761u) ^ (std::uint32_t) (ch * 0x9E3779B9u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return (float) (x & 0xffff) / 32768.0f - 1.0f;
}

// Generated WAV files loaded as a session loads them: sines and noise under swells and
// bursts, so that every compressor and limiter keeps working.
std::vector<std::shared_ptr<Asset>> sourceFiles (const juce::File& folder, int count, double seconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<std::shared_ptr<Asset>> assets;
    for (int f = 0; f < count; ++f)
    {
        const double frequency = 110.0 * (f + 1);
        const Signal signal = [=] (int ch, juce::int64 i)
        {
            const double t = (double) i / rate;
            const float swell = 0.15f + 0.35f * (float) (0.5 + 0.5 * std::sin (t * (1.3 + f)));
            const float burst = (i % 12000) < 400 ? 2.5f : 1.0f;
            const float tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t);
            return swell * burst * (0.6f * tone + 0.4f * noiseAt (ch + f, i));
        };
        const auto file = folder.getChildFile ("source" + juce::String (f) + ".wav");
        if (! writeAudioFile (file, rate, 2, (juce::int64) (seconds * rate), signal, 24))
            return {};

        juce::String error;
        auto asset = loadAsset (formats, file, rate, error, {});
        EXPECT_NE (asset, nullptr) << error;
        if (asset == nullptr)
            return {};
        assets.push_back (asset);
    }
    return assets;
}

// The session and what the renders' own instances of its test inserts saw: the maker
// notes every instance it makes, and each instance hands in its threads and overlaps
// when it goes.
struct MixSession
{
    MixSession()
    {
        maker.onMade = [this] (GainTestProcessor& made)
        {
            made.noteThreads = true;
            if (made.getLatencySamples() == 0)
                made.busyMicroseconds = 2000;   // the slow insert of the first track
            made.onDestroy = [this, p = &made]
            {
                const std::lock_guard<std::mutex> lock (seenLock);
                for (auto& id : p->threadsSeen())
                    seen.insert (id);
                overlaps += p->overlaps.load();
                realtimeBlocks += p->blocks.load() - p->nonRealtimeBlocks.load();
                ++gone;
            };
            ++madeCount;
        };
    }

    // Every instance made is gone: a render on a job thread hands them to this one.
    bool allGone() { return runMessageLoopUntil ([this] { return gone.load() == madeCount.load(); }, 10000); }

    // Forgets what the instances of earlier renders saw.
    void forget()
    {
        const std::lock_guard<std::mutex> lock (seenLock);
        seen.clear();
        overlaps = realtimeBlocks = madeCount = gone = 0;
    }

    std::set<std::thread::id> threads() const
    {
        const std::lock_guard<std::mutex> lock (seenLock);
        return seen;
    }

    GainTestMaker maker;
    std::shared_ptr<Session> session;
    std::vector<GainTestProcessor*> inserts;   // the live instances
    mutable std::mutex seenLock;
    std::set<std::thread::id> seen;
    std::atomic<int> overlaps { 0 }, realtimeBlocks { 0 }, madeCount { 0 }, gone { 0 };
};

// 32 tracks through the dialogue strip with volume, pan and send automation; sends to
// both aux buses, eight tracks into group bus 1, a latent insert on aux 1, the VST3 test
// plug-in on one track, latent and slow inserts on others; master limiter on.
void thirtyTwoTracks (MixSession& mix, PluginHost& host, const juce::File& folder)
{
    mix.session = std::make_shared<Session>();
    auto& s = *mix.session;
    s.sampleRate = rate;

    const auto assets = sourceFiles (folder, 4, 2.5);
    if (assets.empty())
        return;

    for (int t = 0; t < 32; ++t)
    {
        auto& track = addTrack (s, assets[(size_t) t % assets.size()], (t * 1237) % 9600);
        track.clips.front().offset = (t * 331) % 4800;
        track.clips.front().length -= 4800;
        auto& live = *track.live;
        applyRolePreset (live, 1);
        live.autoMode = 1;
        for (int k = 0; k <= 12; ++k)
        {
            const auto at = (juce::int64) (k * rate / 4);
            track.volAuto.push_back ({ 3 * k, at, (k + t) % 3 == 0 ? -9.0f : -2.0f });
            track.panAuto.push_back ({ 3 * k + 1, at, (float) std::sin (k + t) * 0.6f });
            if (t % 4 == 1)
                track.sendAAuto.push_back ({ 3 * k + 2, at, k % 2 == 0 ? -6.0f : -20.0f });
        }
        if (t % 4 == 2)
            live.sendB = -10.0f;
        if (t >= 8 && t < 16)
            live.outBus = 1;
    }

    s.groups[0]->volumeDb = -3.0f;
    s.aux[1]->volumeDb = -2.0f;
    mix.inserts.push_back (&addInsert (*s.aux[0], 0.7f, 480, true, &mix.maker));
    mix.inserts.push_back (&addInsert (*s.tracks[5].live, 0.9f, 100, true, &mix.maker));

    // A slow insert on the first track (its instances are made slow), so that the other
    // threads take the tracks after it.
    mix.inserts.push_back (&addInsert (*s.tracks[0].live, 1.0f, 0, true, &mix.maker));

    EXPECT_NE (addTestPluginInsert (*s.tracks[3].live, host), nullptr);
    s.master->limiter = true;
}

// A mix-down of the whole session on a job thread, as the program runs it, while this
// (the message) thread runs its loop.
bool mixOnJobThread (const Session& s, const juce::File& file, int threads, juce::String& message,
                     const std::function<bool (double)>& progress = {})
{
    std::atomic<bool> done { false };
    bool written = false;
    std::thread job ([&]
    {
        written = renderMixdown (s, rate, file, progress, message, -1, -1, threads);
        done = true;
    });
    const bool finished = runMessageLoopUntil ([&] { return done.load(); }, 300000);
    job.join();
    runPostedMessageChain();   // the mix-down hands its last references back to this thread
    return finished && written;
}

} // namespace

TEST (OfflineRenderer, EveryThreadCountGivesTheSameFile)
{
    const auto folder = scratchFolder();
    PluginHost host ([] { return rate; });
    MixSession mix;
    thirtyTwoTracks (mix, host, folder);
    ASSERT_EQ (mix.session->tracks.size(), 32u);

    juce::MemoryBlock single;
    for (const int threads : { 1, 2, 3, 8 })
    {
        mix.forget();

        const auto file = folder.getChildFile ("mix" + juce::String (threads) + ".wav");
        juce::String message;
        ASSERT_TRUE (mixOnJobThread (*mix.session, file, threads, message)) << threads << " threads: " << message;
        ASSERT_TRUE (mix.allGone());

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        if (threads == 1)
        {
            single = bytes;
            // Not a file of silence: the comparison below would prove nothing.
            juce::AudioBuffer<float> check (2, 48000);
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            ASSERT_NE (reader, nullptr);
            reader->read (&check, 0, 48000, 24000, true, true);
            EXPECT_GT (check.getMagnitude (0, 0, 48000), 0.05f);
            EXPECT_EQ (mix.threads().size(), 1u) << "one thread ran every insert";
        }
        else
        {
            EXPECT_GE (mix.threads().size(), 2u) << threads << " threads: inserts ran on the workers too";
        }

        EXPECT_EQ (bytes.getSize(), single.getSize()) << threads << " threads";
        EXPECT_TRUE (bytes == single) << threads << " threads: the file differs from the single-thread one";
        EXPECT_EQ (mix.madeCount.load(), 3) << threads << " threads: one instance of each insert for the render";
        EXPECT_EQ (mix.overlaps.load(), 0) << threads << " threads: one thread at a time";
        EXPECT_EQ (mix.realtimeBlocks.load(), 0) << threads << " threads: the render's instances work in non-real time";
        for (auto* insert : mix.inserts)
            EXPECT_EQ (insert->blocks.load(), 0) << "the live instances never ran";
    }
}

// The pieces the pool hands over, batch after batch with the next batch's strips running
// beside, are those of the plain render of the engine in pieces of the same length, sample
// for sample (automation, sends and a group bus included, a length that ends inside a
// piece); a taker that refuses a piece gets no other.
TEST (OfflineRenderer, PiecesAreThoseOfThePlainRender)
{
    const auto folder = scratchFolder();
    const auto assets = sourceFiles (folder, 3, 2.5);
    ASSERT_EQ (assets.size(), 3u);

    Session s;
    s.sampleRate = rate;
    for (int t = 0; t < 12; ++t)
    {
        auto& track = addTrack (s, assets[(size_t) t % assets.size()], (t * 977) % 7000);
        auto& live = *track.live;
        applyRolePreset (live, 1);
        live.autoMode = 1;
        for (int k = 0; k <= 9; ++k)
        {
            const auto at = (juce::int64) (k * rate / 4);
            track.volAuto.push_back ({ 3 * k, at, (k + t) % 3 == 0 ? -8.0f : -1.0f });
            track.panAuto.push_back ({ 3 * k + 1, at, (float) std::sin (k + t) * 0.7f });
            if (t % 3 == 1)
                track.sendAAuto.push_back ({ 3 * k + 2, at, k % 2 == 0 ? -4.0f : -24.0f });
        }
        if (t % 4 == 2)
            live.sendB = -8.0f;
        if (t >= 6 && t < 9)
            live.outBus = 2;
        live.delayMs = (float) (t % 3);
    }
    s.tracks[4].live->mute = true;
    s.master->limiter = true;

    const int length = (int) (2.2 * rate);   // not a whole number of pieces or batches
    Renderer plain;
    const auto expected = renderSession (plain, s, 0, length, RenderState::maxPiece);
    ASSERT_TRUE (soundsIn (expected, 0, length));

    // Two threads for three groups: the calling thread runs units too.
    for (const int threads : { 1, 2, 3, 8 })
    {
        const auto graph = RenderGraph::live (s, nullptr);
        OfflineRenderer renderer (threads);
        juce::AudioBuffer<float> got (2, length);
        got.clear();
        juce::int64 next = 0;
        const bool whole = renderer.render (*graph, 0, length, [&] (juce::AudioBuffer<float>& piece, int n, juce::int64 o)
        {
            EXPECT_EQ (o, next) << threads << " threads: pieces in order";
            EXPECT_EQ (n, (int) std::min<juce::int64> (RenderState::maxPiece, length - o));
            for (int ch = 0; ch < 2; ++ch)
                got.copyFrom (ch, (int) o, piece, ch, 0, n);
            next = o + n;
            return true;
        });
        EXPECT_TRUE (whole);
        EXPECT_EQ (next, length) << threads << " threads";
        EXPECT_EQ (firstDifference (got, 0, expected, 0, length), -1) << threads << " threads";

        // Refusing the sixth piece (inside the second batch) ends the render there.
        const auto again = RenderGraph::live (s, nullptr);
        OfflineRenderer stopped (threads);
        int taken = 0;
        EXPECT_FALSE (stopped.render (*again, 0, length, [&] (juce::AudioBuffer<float>&, int, juce::int64)
        {
            return ++taken < 6;
        }));
        EXPECT_EQ (taken, 6) << threads << " threads";
    }
}

TEST (OfflineRenderer, CancelDuringATenMinuteMixdownStopsAtOnceAndLeavesNoFile)
{
    const auto folder = scratchFolder();
    const auto assets = sourceFiles (folder, 2, 10.0);
    ASSERT_EQ (assets.size(), 2u);

    // Eight tracks of 10 s clips end to end over ten minutes.
    Session s;
    s.sampleRate = rate;
    for (int t = 0; t < 8; ++t)
    {
        auto& track = addTrack (s, assets[(size_t) t % 2]);
        applyRolePreset (*track.live, 1);
        auto first = track.clips.front();
        track.clips.clear();
        for (int k = 0; k < 60; ++k)
        {
            auto clip = first;
            clip.id = (t + 1) * 1000 + k;
            clip.start = (juce::int64) k * first.length;
            track.clips.push_back (clip);
        }
    }

    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    const auto file = out.getChildFile ("long.wav");

    for (const int threads : { 1, 4 })
    {
        std::vector<double> fractions;
        int callsAfterRefusal = 0;
        bool refused = false;
        juce::String message;
        EXPECT_FALSE (mixOnJobThread (s, file, threads, message, [&] (double f)
        {
            if (refused)
                ++callsAfterRefusal;
            fractions.push_back (f);
            refused = refused || f >= 0.05;
            return ! refused;
        }));

        EXPECT_EQ (message, "Esportazione annullata.") << threads << " threads";
        EXPECT_EQ (callsAfterRefusal, 0) << threads << " threads: no block after the cancel";
        ASSERT_GE (fractions.size(), 2u);
        EXPECT_GE (fractions.back(), 0.05);
        EXPECT_TRUE (std::adjacent_find (fractions.begin(), fractions.end(), std::greater_equal<double>())
                     == fractions.end())
            << threads << " threads: progress rises";
        EXPECT_EQ (namesIn (out).joinIntoString (" "), "") << threads << " threads: no file left";
    }
}

// The mix-down on four threads while the engine's callback plays the same session on
// another thread: the file is the one made while nothing plays, and the engine keeps
// playing its own inserts in every block.
TEST (OfflineRenderer, ParallelMixdownWhileTheEnginePlays)
{
    const auto folder = scratchFolder();
    PluginHost host ([] { return rate; });
    MixSession mix;
    thirtyTwoTracks (mix, host, folder);
    ASSERT_EQ (mix.session->tracks.size(), 32u);

    const auto quietFile = folder.getChildFile ("quiet.wav");
    juce::String message;
    ASSERT_TRUE (mixOnJobThread (*mix.session, quietFile, 4, message)) << message;

    {
        AudioEngine engine;
        SyntheticDevice device (rate, 512, 0, 2);
        engine.audioDeviceAboutToStart (&device);
        engine.setSession (mix.session);
        engine.transport.play();

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<bool> finite { true };
        std::thread audio ([&]
        {
            CallbackDriver driver { engine };
            while (! stop.load())
            {
                const auto out = driver.run (512, 512);
                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        if (! std::isfinite (out.getSample (ch, i)))
                            finite = false;
                if (engine.transport.playPosition() > (juce::int64) (2.0 * rate))
                    engine.transport.locate (0);
                ++blocks;
            }
        });

        const auto playingFile = folder.getChildFile ("playing.wav");
        const bool written = mixOnJobThread (*mix.session, playingFile, 4, message);
        const int blocksDuringMix = blocks.load();
        stop = true;
        audio.join();
        engine.audioDeviceStopped();

        ASSERT_TRUE (written) << message;
        EXPECT_GT (blocksDuringMix, 0) << "the engine played during the mix-down";
        EXPECT_TRUE (finite.load());

        juce::MemoryBlock quiet, playing;
        ASSERT_TRUE (quietFile.loadFileAsData (quiet));
        ASSERT_TRUE (playingFile.loadFileAsData (playing));
        EXPECT_TRUE (quiet == playing) << "the playing engine changed the mix-down";
    }
    EXPECT_TRUE (mix.allGone());
}
