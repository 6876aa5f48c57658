// The stream resampler of the file conversions: bounded queues and an output that does
// not depend on how the input arrives.

#include "dsp/StreamResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        // All the input, and for downsampling the kernel's silence before the first sample.
        EXPECT_GE (lazyQueue, (size_t) 50 * 4096) << ratio;
        EXPECT_LT (lazyQueue, (size_t) 50 * 4096 + probe.needed()) << ratio;
        ASSERT_EQ (eager.size(), lazy.size()) << ratio;
        EXPECT_TRUE (eager == lazy) << ratio;
        EXPECT_NEAR ((double) eager.size(), 50.0 * 4096.0 / ratio, StreamResampler::blockSize + probe.needed()) << ratio;
    }
}

TEST (StreamResampler, UpsamplingDropsTheInterpolatorsHundredInputSamplesDownsamplingNothing)
{
    StreamResampler r;
    r.prepare (1, 0.5);
    EXPECT_EQ (r.samplesToDrop(), 200);
    r.prepare (1, 44100.0 / 48000.0);
    EXPECT_EQ (r.samplesToDrop(), std::llround (100.0 * 48000.0 / 44100.0));
    r.prepare (1, 48000.0 / 44100.0);
    EXPECT_EQ (r.samplesToDrop(), 0);
}

// Downsampled, output k is the input at k x ratio: an impulse lands on the nearest output
// sample, and a sine comes out as the same sine counted at the new rate, not a fraction
// of a sample late.
TEST (StreamResampler, DownsampledOutputIsTheInputAtTheSameTime)
{
    const auto resample = [] (double ratio, const juce::AudioBuffer<float>& input)
    {
        StreamResampler r;
        r.prepare (1, ratio);
        r.push (input, 0, input.getNumSamples());
        std::vector<float> out;
        juce::AudioBuffer<float> block (1, StreamResampler::blockSize);
        while ((double) out.size() < input.getNumSamples() / ratio)
        {
            if (! r.nextBlock (block))
            {
                r.padWithSilence();
                continue;
            }
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + StreamResampler::blockSize);
        }
        return out;
    };

    for (double ratio : { 48000.0 / 44100.0, 2.0 })
    {
        for (int at : { 0, 1000, 12345 })
        {
            juce::AudioBuffer<float> impulse (1, 16384);
            impulse.clear();
            impulse.setSample (0, at, 1.0f);
            const auto out = resample (ratio, impulse);
            const auto loudest = std::max_element (out.begin(), out.end()) - out.begin();
            EXPECT_LE (std::abs ((double) loudest - at / ratio), 0.5) << ratio << " at " << at;
        }

        juce::AudioBuffer<float> sine (1, 48000);
        const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0;
        for (int i = 0; i < 48000; ++i)
            sine.setSample (0, i, 0.5f * (float) std::sin (step * i));
        const auto out = resample (ratio, sine);
        double largest = 0.0;
        for (int k = 1000; k < (int) (40000 / ratio); ++k)
            largest = std::max (largest, std::abs (out[(size_t) k] - 0.5 * std::sin (step * k * ratio)));
        EXPECT_LT (largest, 1.0e-4) << ratio;
    }
}
