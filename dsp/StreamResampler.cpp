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
        if (queue.size() < neededInput)
            queue.resize (neededInput, 0.0f);
}

bool StreamResampler::nextBlock (juce::AudioBuffer<float>& output)
{
    if (queues.empty() || queues[0].size() < neededInput)
        return false;

    for (size_t ch = 0; ch < queues.size(); ++ch)
    {
        auto& queue = queues[ch];
        const int used = interpolators[ch].process (ratio, queue.data(), output.getWritePointer ((int) ch), blockSize);
        queue.erase (queue.begin(), queue.begin() + juce::jmin ((size_t) used, queue.size()));
    }
    return true;
}

} // namespace vesk
