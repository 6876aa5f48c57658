#include "dsp/StreamResampler.h"

#include <cmath>

namespace vesk
{

void StreamResampler::prepare (int numChannels, double newRatio)
{
    ratio = newRatio;
    neededInput = (size_t) std::ceil (ratio * blockSize) + 8;
    std::vector<juce::WindowedSincInterpolator> fresh ((size_t) numChannels);
    interpolators.swap (fresh);
    queues.assign ((size_t) numChannels, {});
    consumed = 0;
    for (auto& queue : queues)
        queue.reserve (neededInput + 8192);
}

juce::int64 StreamResampler::samplesToDrop() const noexcept
{
    return (juce::int64) std::llround (latencyInputSamples / ratio);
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

    int used = 0;
    for (size_t ch = 0; ch < queues.size(); ++ch)
        used = interpolators[ch].process (ratio, queues[ch].data() + consumed, output.getWritePointer ((int) ch),
                                          blockSize);
    consumed = juce::jmin (consumed + (size_t) used, queues[0].size());

    // The used front is removed once it outweighs what is left, so that a queue that
    // was filled far ahead is drained in linear time.
    if (consumed > queues[0].size() - consumed)
    {
        for (auto& queue : queues)
            queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) consumed);
        consumed = 0;
    }
    return true;
}

} // namespace vesk
