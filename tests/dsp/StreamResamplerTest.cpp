// The stream resampler of the file conversions: bounded queues and an output that does
// not depend on how the input arrives.

#include "dsp/StreamResampler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace
{
juce::AudioBuffer<float> noisePiece (juce::Random& random, int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, random.nextFloat() - 0.5f);
    return b;
}

// Feeds `pieces` pieces of 4096 samples and takes the blocks either after every piece or
// only once all the input is in; returns the output and the largest queue seen.
std::vector<float> run (double ratio, int pieces, bool eagerly, size_t& largestQueue)
{
    StreamResampler resampler;
    resampler.prepare (2, ratio);
    juce::Random random (99);
    juce::AudioBuffer<float> block (2, StreamResampler::blockSize);
    std::vector<float> out;
    largestQueue = 0;

    const auto take = [&]
    {
        while (resampler.nextBlock (block))
            for (int i = 0; i < StreamResampler::blockSize; ++i)
                out.push_back (block.getSample (0, i) + 2.0f * block.getSample (1, i));
    };

    for (int p = 0; p < pieces; ++p)
    {
        resampler.push (noisePiece (random, 4096), 0, 4096);
        largestQueue = std::max (largestQueue, resampler.queued());
        if (eagerly)
            take();
    }
    take();
    return out;
}
} // namespace

TEST (StreamResampler, QueuesStayBoundedHoweverLongTheStreamAndTheOutputIsTheSame)
{
    for (double ratio : { 44100.0 / 96000.0, 44100.0 / 48000.0, 1.0, 96000.0 / 44100.0 })
    {
        size_t eagerQueue = 0, lazyQueue = 0;
        const auto eager = run (ratio, 50, true, eagerQueue);
        const auto lazy = run (ratio, 50, false, lazyQueue);

        StreamResampler probe;
        probe.prepare (2, ratio);
        EXPECT_LT (eagerQueue, probe.needed() + 4096) << ratio;
        EXPECT_EQ (lazyQueue, (size_t) 50 * 4096) << ratio;
        ASSERT_EQ (eager.size(), lazy.size()) << ratio;
        EXPECT_TRUE (eager == lazy) << ratio;
        EXPECT_NEAR ((double) eager.size(), 50.0 * 4096.0 / ratio, StreamResampler::blockSize + probe.needed()) << ratio;
    }
}

TEST (StreamResampler, TheDelayToDropIsTheInterpolatorsHundredInputSamples)
{
    StreamResampler r;
    r.prepare (1, 48000.0 / 44100.0);
    EXPECT_EQ (r.samplesToDrop(), std::llround (100.0 * 44100.0 / 48000.0));
    r.prepare (1, 0.5);
    EXPECT_EQ (r.samplesToDrop(), 200);
}
