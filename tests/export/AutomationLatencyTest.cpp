// Automation gains the samples at the timeline position they came from, however late a
// latent insert hands them on: in playback, in an export and through a freeze.

#include "export/ExportEngine.h"
#include "export/ProjectRenderers.h"
#include "selftest/DelayTestProcessor.h"

#include "support/Clicks.h"
#include "support/JobRuns.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"
#include "support/SessionFixtures.h"
#include "support/ProjectTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int latency = 480;
constexpr juce::int64 stepAt = 48000;

float tone (juce::int64 i)
{
    // A cosine peaks on the whole second where the step is.
    return 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate);
}

struct DelayMaker : InsertMaker
{
    std::unique_ptr<juce::AudioProcessor> make (const juce::PluginDescription&, const juce::String&, double r,
                                                int blockSize, bool nonRealtime, juce::String&) const override
    {
        auto processor = std::make_unique<DelayTestProcessor> (latency);
        processor->setNonRealtime (nonRealtime);
        processor->setRateAndBufferSizeDetails (r, blockSize);
        processor->prepareToPlay (r, blockSize);
        return processor;
    }

    bool needsMessageThread (const juce::PluginDescription&) const override { return false; }
};

// The first sample, past `from`, at which the gain read from out over the tone falls
// below -10 dB; -1 when none does.
juce::int64 stepIn (const juce::AudioBuffer<float>& out, juce::int64 from, juce::int64 toneStart)
{
    for (juce::int64 i = from; i < out.getNumSamples(); ++i)
    {
        const float dry = tone (i - toneStart);
        if (std::abs (dry) > 0.05f && out.getSample (0, (int) i) / dry < 0.316f)
            return i;
    }
    return -1;
}

struct AutomationBehindLatency : ::testing::Test
{
    DelayMaker maker;
    test::PublishingProject fixture { ProjectLinks { nullptr, nullptr, &projectRenderer() } };
    Project& p = *fixture.project;
    int trackId = 0;

    void SetUp() override
    {
        trackId = p.tracks().createTrack();
        auto& track = *writableTrack (p, trackId);
        track.name = "Tono";
        const auto file = test::scratchFolder().getChildFile ("tono.wav");
        auto asset = test::writtenAsset (fixture.formats, file, [] (int, juce::int64 i) { return tone (i); }, 2 * stepAt);
        ASSERT_NE (asset, nullptr);
        track.clips.push_back (test::makeClip (1, asset, 0, 2 * stepAt));
        fieldsOf (p).nextClipId = 2;

        // 0 dB up to the sample before the second, -20 dB from it on.
        track.live->autoMode = 1;
        track.volAuto = { { 1, 0, 0.0f }, { 2, stepAt - 1, 0.0f }, { 3, stepAt, -20.0f } };

        auto slot = std::make_shared<InsertSlot>();
        slot->description.name = "DelayTest";
        slot->name = "DelayTest";
        slot->processor = std::make_unique<DelayTestProcessor> (latency);
        slot->processor->prepareToPlay (rate, 512);
        slot->maker = &maker;
        slot->ready = true;
        auto chain = std::make_shared<InsertChain>();
        chain->slots.push_back (slot);
        track.live->setChain (chain);
    }

    juce::AudioBuffer<float> exported (const juce::String& name)
    {
        ExportOptions options;
        options.depth = 32;
        const auto file = test::scratchFolder().getChildFile (name + ".wav");
        const Session copy = p.session();
        ExportResult result;
        test::runOnJobThread ([&] { result = exportAudio (copy, rate, options, file, name, {}); });
        EXPECT_TRUE (result.ok) << result.message;
        double fileRate = 0.0;
        return test::readAudioFile (file, fileRate);
    }
};
} // namespace

TEST_F (AutomationBehindLatency, TheStepLandsOnItsSampleInPlaybackExportAndFreeze)
{
    // Playback: the compensated output is late by the insert's latency, and so is the step.
    test::Renderer renderer;
    const auto played = test::renderSession (renderer, p.session(), 0, (int) stepAt + 4096);
    EXPECT_NEAR ((double) stepIn (played, stepAt - 4000, latency), (double) (stepAt + latency), 1.0);

    // Export: every latency trimmed, the step on the second.
    const auto live = exported ("live");
    ASSERT_EQ (live.getNumSamples(), 2 * stepAt + 24000);
    EXPECT_NEAR ((double) stepIn (live, stepAt - 4000, 0), (double) stepAt, 1.0);

    // Frozen, the track plays its render without the insert: the same mix.
    juce::String error = test::runLauncher (p, [this] (auto done)
    {
        p.renders().freezeTrack (trackId, test::scratchFolder().getChildFile ("Elaborati"), done);
    });
    ASSERT_EQ (error, "");
    ASSERT_NE (p.findTrack (trackId)->frozen, nullptr);
    const auto frozen = exported ("frozen");
    ASSERT_EQ (frozen.getNumSamples(), live.getNumSamples());

    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < live.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (live.getSample (ch, i) - frozen.getSample (ch, i)));
    EXPECT_LE (largest, 0.002f);
}
