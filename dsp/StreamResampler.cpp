#include "dsp/StreamResampler.h"

#include <cmath>

namespace vesk
{

void StreamResampler::prepare (int numChannels, double newRatio)
{
    ratio = newRatio;
    bandLimited = ratio > 1.0 + 1.0e-9;
    produced = 0;
    erased = 0;
    consumed = 0;
    queues.assign ((size_t) numChannels, {});

    if (bandLimited)
    {
        kernel.prepare (ratio);
        const int half = kernel.halfWidth();
        neededInput = (size_t) std::ceil (ratio * blockSize) + (size_t) (2 * half) + 1;
        interpolators.clear();
        // Silence before the first sample, so that the kernel reaches back from input 0.
        for (auto& queue : queues)
        {
            queue.reserve (neededInput + 8192);
            queue.assign ((size_t) (half - 1), 0.0f);
        }
        return;
    }

    neededInput = (size_t) std::ceil (ratio * blockSize) + 8;
    std::vector<juce::WindowedSincInterpolator> fresh ((size_t) numChannels);
    interpolators.swap (fresh);
    for (auto& queue : queues)
        queue.reserve (neededInput + 8192);
}

juce::int64 StreamResampler::samplesToDrop() const noexcept
{
    return bandLimited ? 0 : (juce::int64) std::llround (latencyInputSamples / ratio);
}

void StreamResampler::push (const juce::AudioBuffer<float>& input, int start, int count)
{
    if (count <= 0)
        return;

    for (size_t ch = 0; ch < queues.size(); ++ch)
    {
        const auto* data = input.getReadPointer (juce::jmin ((int) ch, input.getNumChannels() - 1), start);
        queues[ch].insert (queues[ch].end(), data, data + count);
    }
}

void StreamResampler::padWithSilence()
{
    for (auto& queue : queues)
        if (queue.size() - consumed < neededInput)
            queue.resize (consumed + neededInput, 0.0f);
}

bool StreamResampler::nextBlock (juce::AudioBuffer<float>& output)
{
    if (queued() < neededInput)
        return false;

    if (bandLimited)
    {
        downsample (output);
    }
    else
    {
        int used = 0;
        for (size_t ch = 0; ch < queues.size(); ++ch)
            used = interpolators[ch].process (ratio, queues[ch].data() + consumed, output.getWritePointer ((int) ch),
                                              blockSize);
        consumed = juce::jmin (consumed + (size_t) used, queues[0].size());
    }

    // The used front is removed once it outweighs what is left, so that a queue that
    // was filled far ahead is drained in linear time.
    if (consumed > queues[0].size() - consumed)
    {
        for (auto& queue : queues)
            queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) consumed);
        erased += (juce::int64) consumed;
        consumed = 0;
    }
    return true;
}

void StreamResampler::downsample (juce::AudioBuffer<float>& output)
{
    // Output k is the input at k x ratio; the queue holds halfWidth() - 1 samples of
    // silence before input 0, so the kernel for input i starts at queue index i.
    for (int k = 0; k < blockSize; ++k)
    {
        const double position = (double) (produced + k) * ratio;
        const auto whole = (juce::int64) std::floor (position);
        const auto from = (size_t) (whole - erased);
        for (size_t ch = 0; ch < queues.size(); ++ch)
            output.setSample ((int) ch, k, kernel.at (queues[ch].data() + from, position - (double) whole));
    }
    produced += blockSize;
    consumed = (size_t) ((juce::int64) std::floor ((double) produced * ratio) - erased);
}

} // namespace vesk
