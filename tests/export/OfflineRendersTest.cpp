// Offline renders beside live playback, each with processors of its own: a track through
// a built-in saturation (drive and tone set) and the project's test VST3 (its gain, part of
// its state, set away from the default), and a plain track. Live playback runs on JACK's
// process thread (the test's client stands in for the device) and is kept as the engine
// plays it, by timeline position.

#include "engine/AudioEngine.h"
#include "engine/RenderGraph.h"
#include "export/ExportEngine.h"
#include "export/ProjectRenderers.h"
#include "fx/PluginHost.h"
#include "support/Clicks.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/SecondCardFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SyntheticDevice.h"
#include "support/TestPlugin.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 lead = 24000;   // silence before the clips: every insert starts empty

std::shared_ptr<Asset> voiceAsset (juce::int64 length, double frequency, int seed)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "voice";
    asset->buffer.setSize (1, (int) length);
    juce::Random random (seed);
    for (int i = 0; i < (int) length; ++i)
        asset->buffer.setSample (0, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate)
                                           + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
    return asset;
}

BuiltinFx& addSaturation (PluginHost& host, const std::shared_ptr<TrackLive>& strip)
{
    host.addBuiltin (strip, BuiltinFx::Kind::saturator);
    auto& fx = static_cast<BuiltinFx&> (*strip->chain->slots.back()->processor);
    const auto set = [&fx] (const char* id, float plain)
    {
        auto* p = fx.findParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("drive", 20.0f);
    set ("tone", 8000.0f);
    return fx;
}

// The insert-carrying track and a plain one; the live instances come back in `plugin`.
struct Material
{
    PluginHost host { [] { return rate; } };
    Session session;
    juce::AudioProcessor* plugin = nullptr;
    BuiltinFx* saturation = nullptr;

    // The built-in first: the chain the plug-in joins is retired, and no retired chain
    // may keep the plug-in past the test.
    Material()
    {
        auto& voice = addTrack (session, voiceAsset (96000, 331.0, 1), lead);
        saturation = &addSaturation (host, voice.live);
        plugin = addTestPluginInsert (*voice.live, host);
        if (plugin != nullptr)
            setTestPluginGain (*plugin, 0.8f);
        addTrack (session, voiceAsset (72000, 97.0, 2), lead + 4800);
    }

    juce::int64 exportLength() const { return lead + 96000 + (juce::int64) (0.5 * rate); }
};

ExportOptions floatMix()
{
    ExportOptions options;
    options.format = "wav";
    options.depth = 32;
    return options;
}

// The session rendered on one thread through its own processors, as the export's render
// pass does it (master strip on, latency dropped): the reference of an export.
juce::AudioBuffer<float> oneThreadRender (const Session& session, juce::int64 length)
{
    Session copy;
    session.cloneForRender (copy);
    juce::AudioBuffer<float> out (2, (int) length);
    out.clear();

    juce::String error;
    const auto graph = RenderGraph::offline (copy, rate, error);
    if (graph == nullptr)
    {
        ADD_FAILURE() << error;
        return out;
    }

    RenderState state;
    MasterStripState master;
    master.limiter.prepare (rate);
    const juce::int64 latency = graph->latencySamples() + graph->masterLatency (rate, false);
    juce::AudioBuffer<float> block (2, RenderState::maxPiece);
    for (juce::int64 o = 0; o < length + latency; o += RenderState::maxPiece)
    {
        const int n = (int) std::min<juce::int64> (RenderState::maxPiece, length + latency - o);
        state.render (*graph, o, block, 0, n);
        renderMasterStrip (master, graph->master(), block, n);
        for (int i = 0; i < n; ++i)
            if (o + i >= latency)
                for (int ch = 0; ch < 2; ++ch)
                    out.setSample (ch, (int) (o + i - latency), block.getSample (ch, i));
    }
    return out;
}

juce::AudioBuffer<float> readBack (const juce::File& file)
{
    double fileRate = 0.0;
    auto audio = readAudioFile (file, fileRate);
    EXPECT_EQ (fileRate, rate) << file.getFullPathName();
    return audio;
}

// "sample i, channel c: a against b" for the first difference, or "" when equal.
std::string firstMismatch (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return "sizes " + std::to_string (a.getNumSamples()) + " and " + std::to_string (b.getNumSamples());
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return "sample " + std::to_string (i) + ", channel " + std::to_string (ch) + ": "
                       + std::to_string (a.getSample (ch, i)) + " against " + std::to_string (b.getSample (ch, i));
    return {};
}

// A progress callback that, at the first block rendered after the start, sets reached and
// waits (a minute at most) until go is set: the render stays in the middle, holding what it
// made, while the test acts.
std::function<bool (double)> pausedOnce (std::atomic<bool>& reached, const std::atomic<bool>& go)
{
    return [&reached, &go] (double fraction)
    {
        if (fraction > 0.0 && ! reached.exchange (true))
        {
            const auto until = juce::Time::getMillisecondCounter() + 60000;
            while (! go.load() && juce::Time::getMillisecondCounter() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    };
}

// The engine's callback run by JACK's process thread for a test client without ports, as
// the device would run it; while `capturing`, every played block is kept at its timeline
// position (the engine's output as it leaves the callback).
struct JackPlayback
{
    explicit JackPlayback (int captureLength)
        : left ((size_t) captureLength, 0.0f), right ((size_t) captureLength, 0.0f), out (2, 4096)
    {
        SyntheticDevice device (rate, 512, 0, 2);
        engine.audioDeviceAboutToStart (&device);
        probe = std::make_unique<JackProbe> (uniqueJackClientName ("qlive"), 0, 0, [this] (int n) { period (n); });
    }

    ~JackPlayback() { probe.reset(); }

    void period (int n)
    {
        n = std::min (n, out.getNumSamples());
        const auto before = engine.transport.playPosition();
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, n, {});
        const auto after = engine.transport.playPosition();
        ++periods;

        if (! capturing.load() || after != before + n)
            return;
        for (int i = 0; i < n; ++i)
            if (juce::isPositiveAndBelow (before + i, (juce::int64) left.size()))
            {
                left[(size_t) (before + i)] = out.getSample (0, i);
                right[(size_t) (before + i)] = out.getSample (1, i);
            }
        captured = std::max (captured.load(), after);
    }

    // Plays from 0 until the whole capture is kept, then stops; what played, or an empty
    // buffer after a failure. Message thread; whatEachTick runs while it waits.
    juce::AudioBuffer<float> playFromStart (const std::function<void()>& whatEachTick = {})
    {
        juce::AudioBuffer<float> none;
        engine.transport.stop();
        const int stoppedAt = periods.load();   // the fade-out and the master's tail move on
        if (! runMessageLoopUntil ([&] { return periods.load() > stoppedAt + 4; }, 5000))
            return none;
        engine.transport.locate (0);
        if (! runMessageLoopUntil ([&] { return engine.transport.pendingLocate() < 0 && engine.transport.playPosition() == 0; }, 5000))
            return none;

        captured = 0;
        capturing = true;
        engine.transport.play();
        const bool done = runMessageLoopUntil ([&]
        {
            if (whatEachTick)
                whatEachTick();
            return captured.load() >= (juce::int64) left.size();
        }, 30000);
        capturing = false;
        engine.transport.stop();
        if (! done)
            return none;

        juce::AudioBuffer<float> played (2, (int) left.size());
        played.copyFrom (0, 0, left.data(), (int) left.size());
        played.copyFrom (1, 0, right.data(), (int) right.size());
        return played;
    }

    AudioEngine engine;
    std::vector<float> left, right;
    juce::AudioBuffer<float> out;
    std::atomic<bool> capturing { false };
    std::atomic<juce::int64> captured { 0 };
    std::atomic<int> periods { 0 };
    std::unique_ptr<JackProbe> probe;
};
} // namespace

// Acceptance: the live output is the same, sample for sample, with exports of the whole
// session running the whole time as without them; every export's file is the one-thread
// render of the session.
TEST (OfflineRenders, LiveOutputIsUntouchedWhileTheSessionIsExported)
{
    QUILLORY_REQUIRE_JACK()

    Material m;
    ASSERT_NE (m.plugin, nullptr);
    const auto published = std::make_shared<Session> (m.session);   // as the project publishes it

    JackPlayback live ((int) (lead + 96000));
    ASSERT_TRUE (live.probe->isRunning());
    live.engine.setSession (published);

    const auto alone = live.playFromStart();
    ASSERT_EQ (alone.getNumSamples(), lead + 96000);
    EXPECT_EQ (alone.getMagnitude (0, 0, (int) lead), 0.0f);
    ASSERT_GT (alone.getMagnitude (0, (int) lead, 96000), 0.2f);

    // Exports one after the other on a job thread, for as long as the playback lasts.
    const auto file = scratchFolder().getChildFile ("mix.wav");
    std::atomic<bool> stopExports { false };
    std::atomic<int> exportsStarted { 0 }, exportsDone { 0 };
    juce::String failure;
    std::thread exports ([&]
    {
        while (! stopExports.load())
        {
            ++exportsStarted;
            const auto result = exportAudio (m.session, rate, floatMix(), file, "mix", {});
            if (! result.ok)
            {
                failure = result.message;
                return;
            }
            ++exportsDone;
        }
    });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return exportsStarted.load() > 0; }, 30000));
    const int doneBefore = exportsDone.load();
    const auto during = live.playFromStart();
    const int exportsDuring = exportsDone.load() - doneBefore;
    stopExports = true;
    runMessageLoopUntil ([&] { return exportsDone.load() + (failure.isNotEmpty() ? 1 : 0) >= exportsStarted.load(); }, 30000);
    exports.join();
    ASSERT_TRUE (runPostedMessageChain());   // the exports' instances go on this thread

    ASSERT_TRUE (failure.isEmpty()) << failure;
    EXPECT_GE (exportsDuring, 1) << "an export ran while live playback was kept";
    EXPECT_EQ (firstMismatch (during, alone), "") << "the live output changed while the session was exported";

    const auto reference = oneThreadRender (m.session, m.exportLength());
    EXPECT_EQ (firstMismatch (readBack (file), reference), "") << "the export's file is the one-thread render";
    EXPECT_FALSE (m.plugin->isNonRealtime());
}

// Acceptance: an export and a freeze at once each give the samples they give alone. The
// export stays in the middle of its render until the freeze is done, so both hold their
// instances at the same time.
TEST (OfflineRenders, AnExportAndAFreezeAtOnceGiveTheirSamplesAlone)
{
    PublishingProject fixture { ProjectLinks { nullptr, nullptr, &projectRenderer() } };
    Project& p = *fixture.project;
    PluginHost host ([] { return rate; });

    const int voiceId = p.tracks().createTrack();
    auto* voice = writableTrack (p, voiceId);
    voice->clips.push_back (makeClip (1, voiceAsset (96000, 331.0, 3), lead, 96000));
    addSaturation (host, voice->live);
    auto* plugin = addTestPluginInsert (*voice->live, host);
    ASSERT_NE (plugin, nullptr);
    setTestPluginGain (*plugin, 0.7f);
    const int otherId = p.tracks().createTrack();
    writableTrack (p, otherId)->clips.push_back (makeClip (2, voiceAsset (72000, 97.0, 4), lead, 72000));
    fieldsOf (p).nextClipId = 3;

    const auto folder = scratchFolder();
    const auto frozenOut = folder.getChildFile ("Elaborati");
    const auto freeze = [&]
    {
        const auto error = runLauncher (p, [&] (auto done) { p.renders().freezeTrack (voiceId, frozenOut, done); });
        EXPECT_EQ (error, "");
        auto asset = p.findTrack (voiceId)->frozen;
        p.renders().unfreezeTrack (voiceId);
        return asset != nullptr ? asset->buffer : juce::AudioBuffer<float>();
    };
    const auto exportTo = [&] (const juce::File& file, const std::function<bool (double)>& progress)
    {
        return exportAudio (p.session(), rate, floatMix(), file, "mix", progress);
    };

    // Each alone.
    ExportResult aloneResult;
    ASSERT_TRUE (runOnJobThread ([&] { aloneResult = exportTo (folder.getChildFile ("alone.wav"), {}); }));
    ASSERT_TRUE (aloneResult.ok) << aloneResult.message;
    const auto frozenAlone = freeze();
    ASSERT_GT (frozenAlone.getMagnitude (0, 0, frozenAlone.getNumSamples()), 0.1f);

    // At once.
    std::atomic<bool> exportRendering { false }, freezeDone { false }, exportDone { false };
    ExportResult togetherResult;
    std::thread exporting ([&]
    {
        togetherResult = exportTo (folder.getChildFile ("together.wav"), pausedOnce (exportRendering, freezeDone));
        exportDone = true;
    });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return exportRendering.load(); }, 30000));
    const auto frozenTogether = freeze();
    freezeDone = true;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return exportDone.load(); }, 60000));
    exporting.join();
    ASSERT_TRUE (runPostedMessageChain());

    ASSERT_TRUE (togetherResult.ok) << togetherResult.message;
    EXPECT_EQ (firstMismatch (frozenTogether, frozenAlone), "") << "the freeze beside the export";
    EXPECT_EQ (firstMismatch (readBack (folder.getChildFile ("together.wav")), readBack (folder.getChildFile ("alone.wav"))), "")
        << "the export beside the freeze";
}

// Acceptance: what the user changes on the live strip while an export runs (the plug-in's
// gain, the built-in's drive, the fader, a mute) stays out of it: the file is the render of
// the session as the export found it.
TEST (OfflineRenders, LiveChangesDuringAnExportDoNotReachIt)
{
    Material m;
    ASSERT_NE (m.plugin, nullptr);
    const auto before = oneThreadRender (m.session, m.exportLength());

    const auto file = scratchFolder().getChildFile ("mix.wav");
    std::atomic<bool> rendering { false }, changed { false }, done { false };
    ExportResult result;
    std::thread exporting ([&]
    {
        result = exportAudio (m.session, rate, floatMix(), file, "mix", pausedOnce (rendering, changed));
        done = true;
    });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return rendering.load(); }, 30000));
    setTestPluginGain (*m.plugin, 0.3f);
    auto* drive = m.saturation->findParameter ("drive");
    drive->setValueNotifyingHost (drive->convertTo0to1 (0.0f));
    m.session.tracks[0].live->volumeDb = -12.0f;
    m.session.tracks[1].live->mute = true;
    changed = true;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return done.load(); }, 60000));
    exporting.join();
    ASSERT_TRUE (runPostedMessageChain());

    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (firstMismatch (readBack (file), before), "") << "the export rendered the session as it started";

    const auto after = oneThreadRender (m.session, m.exportLength());
    EXPECT_NE (firstMismatch (after, before), "") << "the changes do change the sound";
}

// A reverb insert plays at its own levels from the first sample of a render: two exports of
// the session are the same file, and an impulse at sample 0 comes out as one 50 ms later
// does, shifted.
TEST (OfflineRenders, AReverbSoundsAtItsLevelsFromTheFirstSample)
{
    constexpr juce::int64 later = 2400, length = 48000;
    const auto folder = scratchFolder();
    PluginHost host ([] { return rate; });

    const auto exportImpulse = [&] (juce::int64 at, const juce::String& name)
    {
        Session session;
        auto& track = addTrack (session, impulseAsset (length + at, at, 0.8f));
        host.addBuiltin (track.live, BuiltinFx::Kind::reverb);
        auto& reverb = static_cast<BuiltinFx&> (*track.live->chain->slots.back()->processor);
        for (auto [id, plain] : { std::pair { "mix", 60.0f }, std::pair { "size", 0.8f } })
        {
            auto* p = reverb.findParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }
        session.master->limiter = false;

        const auto file = folder.getChildFile (name);
        ExportResult result;
        EXPECT_TRUE (runOnJobThread ([&] { result = exportAudio (session, rate, floatMix(), file, "mix", {}); }));
        EXPECT_TRUE (result.ok) << result.message;
        return readBack (file);
    };

    const auto first = exportImpulse (0, "primo.wav");
    EXPECT_EQ (firstMismatch (exportImpulse (0, "ancora.wav"), first), "") << "two exports of one session";

    const auto delayed = exportImpulse (later, "dopo.wav");
    ASSERT_EQ (delayed.getNumSamples(), first.getNumSamples() + later);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < first.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (first.getSample (ch, i) - delayed.getSample (ch, i + (int) later)));
    EXPECT_LT (worst, 1e-6f);
    EXPECT_GT (first.getMagnitude (0, 4800, 24000), 0.001f) << "the room is heard";
}
