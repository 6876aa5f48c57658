// The renderer and the mix-down through a real VST3: the plug-in the project builds for
// its tests (gain 0.5, 64 samples of real, reported latency).

#include "export/Mixdown.h"
#include "engine/RenderState.h"
#include "fx/PluginHost.h"
#include "support/MediaFiles.h"
#include "support/MessageLoop.h"
#include "support/RenderFixtures.h"
#include "support/TestPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
// A mono asset of a sine, so that a shift of a few samples shows.
std::shared_ptr<Asset> sineAsset (juce::int64 length, double frequency, float level)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "sine";
    asset->buffer.setSize (1, (int) length);
    for (int i = 0; i < (int) length; ++i)
        asset->buffer.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0));
    return asset;
}

juce::AudioBuffer<float> readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> samples;
    if (reader != nullptr)
    {
        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    }
    return samples;
}
} // namespace

// Impulses at 1000 on a track through the plug-in (0.5, gain 0.5) and on a plain track
// (0.125): compensated they land together, else a latency apart.
TEST (Vst3Render, GainAndDelayCompensationThroughARealPlugIn)
{
    constexpr int at = 1000, late = at + testPluginLatency;
    PluginHost host ([] { return 48000.0; });

    for (bool pdc : { true, false })
    {
        Session s;
        ASSERT_NE (addTestPluginInsert (*addTrack (s, impulseAsset (4096, at, 0.5f)).live, host), nullptr);
        addTrack (s, impulseAsset (4096, at, 0.125f));

        Renderer renderer;
        renderer.state.pdcEnabled = pdc;
        const auto out = renderSession (renderer, s, 0, 4096);

        const std::map<int, float> expected = pdc ? std::map<int, float> { { late, 0.375f } }
                                                  : std::map<int, float> { { at, 0.125f }, { late, 0.25f } };
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto found = nonZero (out, ch);
            ASSERT_EQ (found.size(), expected.size()) << (pdc ? "pdc" : "no pdc") << ", found " << describe (found);
            for (auto& [i, v] : expected)
                EXPECT_NEAR (found.count (i) ? found.at (i) : 0.0f, v, 1e-6f)
                    << (pdc ? "pdc" : "no pdc") << " at " << i << ", found " << describe (found);
        }
        EXPECT_EQ (renderer.state.lastLatency, pdc ? testPluginLatency : 0);
    }
}

// A mix-down of a range, run on a job thread as the program runs it, is the live render
// of the same range without its latency, through an instance of its own: the live one
// never leaves real time.
TEST (Vst3Render, MixdownThroughARealPlugInMatchesTheLiveRender)
{
    constexpr int length = 24000, from = 3000, to = 19000;
    Session s;
    const auto voice = sineAsset (length, 441.0, 0.8f);
    const auto other = sineAsset (length, 97.0, 0.3f);
    addTrack (s, voice);
    addTrack (s, other);
    s.master->limiter = false;

    PluginHost host ([] { return 48000.0; });
    auto* plugin = addTestPluginInsert (*s.tracks[0].live, host);
    ASSERT_NE (plugin, nullptr);

    Renderer live;
    const auto heard = renderSession (live, s, 0, length);
    ASSERT_EQ (live.state.lastLatency, testPluginLatency);

    const auto file = scratchFolder().getChildFile ("through-plugin.wav");
    juce::String message;
    std::atomic<bool> done { false };
    bool written = false;
    std::thread job ([&]
    {
        written = renderMixdown (s, 48000.0, file, {}, message, from, to);
        done = true;
    });
    const bool finished = runMessageLoopUntil ([&] { return done.load(); }, 30000);
    job.join();
    runPostedMessageChain();   // the mix-down hands its last references back to this thread
    ASSERT_TRUE (finished);
    ASSERT_TRUE (written) << message;

    const auto mix = readBack (file);
    ASSERT_EQ (mix.getNumSamples(), to - from);
    ASSERT_EQ (mix.getNumChannels(), 2);

    const float lsb = 1.0f / 8388608.0f;   // 24-bit file
    int worstLive = -1, worstSource = -1;
    float liveError = 0.0f, sourceError = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < mix.getNumSamples(); ++i)
        {
            const float got = mix.getSample (ch, i);
            const float fromLive = std::abs (got - heard.getSample (ch, from + testPluginLatency + i));
            const float expected = testPluginDefaultGain * voice->buffer.getSample (0, from + i)
                                   + other->buffer.getSample (0, from + i);
            const float fromSource = std::abs (got - expected);
            if (fromLive > liveError) { liveError = fromLive; worstLive = i; }
            if (fromSource > sourceError) { sourceError = fromSource; worstSource = i; }
        }
    EXPECT_LE (liveError, 2.0f * lsb) << "worst at " << worstLive;
    EXPECT_LE (sourceError, 2.0f * lsb) << "worst at " << worstSource;

    EXPECT_FALSE (plugin->isNonRealtime()) << "the live instance stayed in real time";

    // Live playback goes on through its own plug-in.
    constexpr int again = 5000;
    const auto after = renderSession (live, s, again, 512);
    for (int i = testPluginLatency; i < 512; i += 37)
        EXPECT_NEAR (after.getSample (0, i),
                     testPluginDefaultGain * voice->buffer.getSample (0, again + i - testPluginLatency)
                         + other->buffer.getSample (0, again + i - testPluginLatency),
                     1e-6f)
            << "live sample " << i << " after the mix-down";
}
