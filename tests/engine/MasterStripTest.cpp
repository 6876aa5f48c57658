/*
 * Sends blocks through renderMasterStrip, which works in place, and checks the samples, the meters
 * and the state left behind. The settings and meters sit in a TrackLive shared with the
 * StripProcessor, while MasterStripState carries the last gain and the limiter from block to
 * block. The limiter is prepared with the sample rate before the first block, and one state serves
 * a whole test, so the order of the blocks matters.
 */
#include "dsp/DbLaw.h"
#include "engine/MasterStrip.h"
#include "engine/StripProcessor.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
juce::AudioBuffer<float> sine (int samples, float level, int offset = 0)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * (i + offset) / 48000.0));
    return b;
}
} // namespace

TEST (MasterStrip, SilenceWithTheLimiterOnLeavesMetersAtZero)
{
    auto strip = std::make_shared<TrackLive>();
    auto& master = *strip;
    StripProcessor processor (strip);
    MasterStripState state;
    state.limiter.prepare (48000.0);

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    renderMasterStrip (state, processor, block, 512);

    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (master.meters.peakL.load(), 0.0f);
    EXPECT_EQ (master.meters.peakR.load(), 0.0f);
    EXPECT_EQ (master.meters.limiterGainReduction.load(), 0.0f);
}

TEST (MasterStrip, InsertsFaderRampAndCeiling)
{
    auto strip = std::make_shared<TrackLive>();
    auto& master = *strip;
    StripProcessor processor (strip);
    master.limiter = false;
    test::addInsert (master, 0.5f);
    MasterStripState state;
    state.limiter.prepare (48000.0);

    juce::AudioBuffer<float> block (2, 512);
    // The call overwrites the block with its result, so it is filled again before each render.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.8f, 512);
    renderMasterStrip (state, processor, block, 512);
    EXPECT_EQ (block.getSample (0, 0), 0.4f) << "first block starts at the fader's target";
    EXPECT_EQ (block.getSample (1, 511), 0.4f);
    EXPECT_EQ (master.meters.peakL.load(), 0.4f);

    master.volumeDb = -6.0f;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.8f, 512);
    renderMasterStrip (state, processor, block, 512);
    // The gain falls in a line from 1 to about 0.501 over 512 samples: at sample 256 it is 0.75,
    // which makes 0.4 into 0.3.
    const float g = dbToGain (-6.0f);
    EXPECT_EQ (block.getSample (0, 0), 0.4f) << "the ramp starts at the last gain";
    EXPECT_NEAR (block.getSample (0, 256), 0.4f * (1.0f + 256.0f * (g - 1.0f) / 512.0f), 1e-6f);
    EXPECT_EQ (state.lastGain, g);

    master.limiter = true;
    // The ceiling is a gain of 0.1, so the limiter has to pull down by more than half.
    master.ceiling = -20.0f; // the sine reaches the limiter at 0.25
    auto loud = sine (4096, 1.0f);
    renderMasterStrip (state, processor, loud, 4096);
    EXPECT_LE (loud.getMagnitude (0, 4096), dbToGain (-20.0f));
    EXPECT_GT (master.meters.limiterGainReduction.load(), 0.0f);
}

TEST (MasterStrip, LimiterSwitchedOffAndOnStartsClean)
{
    auto strip = std::make_shared<TrackLive>();
    auto& master = *strip;
    StripProcessor processor (strip);
    master.ceiling = -1.0f;
    MasterStripState state;
    state.limiter.prepare (48000.0);

    // Fills the limiter's delay line with loud material.
    auto loud = sine (512, 1.0f);
    renderMasterStrip (state, processor, loud, 512);
    EXPECT_TRUE (state.limiterReady);

    master.limiter = false;
    auto quiet = sine (512, 0.1f);
    // A block must run with the limiter off for limiterReady to fall.
    renderMasterStrip (state, processor, quiet, 512);
    EXPECT_FALSE (state.limiterReady);
    EXPECT_EQ (quiet.getSample (0, 100), sine (512, 0.1f).getSample (0, 100)) << "limiter out of the path";

    master.limiter = true;
    // With silent input, any sample other than zero could only come from the earlier blocks.
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    renderMasterStrip (state, processor, silence, 512);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f) << "nothing left of the loud block in the delay line";
}
