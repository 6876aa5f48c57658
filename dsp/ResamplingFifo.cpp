/*
 * Joins a writer and a reader on separate clocks through one ring, addressed by running sample
 * counts rather than wrapped indices. write() copies samples and then publishes the new count;
 * read() loads that count, settles its fractional position, checks that enough is queued and
 * interpolates at a slightly corrected step. The position, average fill and primed state belong to
 * the reader, so prepare() leaves them alone and raises resetRequested, which the next read() acts
 * on.
 */
#include "dsp/ResamplingFifo.h"

#include <cmath>

namespace vesk
{

ResamplingFifo::ResamplingFifo()
{
    prepare (2, defaultCapacity);
}

void ResamplingFifo::prepare (int numChannels, int capacitySamples)
{
    channels = juce::jmax (1, numChannels);
    capacity = juce::jmax (4, capacitySamples);
    // Channel ch owns the capacity samples that start at ch x capacity.
    buffer.assign ((size_t) channels * (size_t) capacity, 0.0f);
    written.store (0);
    resetRequested.store (true);
}

void ResamplingFifo::write (const float* const* channelData, int count) noexcept
{
    if (count <= 0)
        return;

    const auto start = written.load (std::memory_order_relaxed);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* ring = buffer.data() + (size_t) ch * (size_t) capacity;
        const auto* source = channelData[ch];
        auto pos = (int) (start % capacity);

        for (int j = 0; j < count; ++j)
        {
            ring[pos] = source[j];
            if (++pos == capacity)
                pos = 0;
        }
    }

    // Published after the samples, so the reader never sees a count ahead of the data.
    written.store (start + count, std::memory_order_release);
}

void ResamplingFifo::read (float* const* outputs, int count, double ratio) noexcept
{
    if (count <= 0)
        return;

    const auto w = written.load (std::memory_order_acquire);
    const auto tgt = (double) juce::jmax (1, target.load (std::memory_order_relaxed));

    auto silence = [&]
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::clear (outputs[ch], count);
    };

    if (resetRequested.exchange (false))
    {
        primed = false;
        primeFrom = 0;
    }

    if (! primed)
    {
        // After an underrun only samples written since then count, so a writer that has
        // stopped is never replayed.
        if ((double) (w - primeFrom) < tgt)
        {
            silence();
            return;
        }

        primed = true;
        // Starting the average at the target makes the first correction close to zero.
        avgFill = tgt;
        readPos = (double) w - tgt;
    }

    auto fill = (double) w - readPos;

    // The quarter left free is room for the writer to advance during a read without overwriting
    // samples being read. With the default capacity the limit is 12288.
    if (fill > 0.75 * capacity || fill < 0.0)
    {
        readPos = (double) w - tgt;
        resyncs.fetch_add (1);
        fill = tgt;
    }

    // The margin covers the largest correction and the extra sample interpolation reads: 512
    // outputs at ratio 1 need a fill of 539.6.
    if (fill < count * ratio * 1.05 + 2.0)
    {
        silence();
        primed = false;
        primeFrom = w;
        underruns.fetch_add (1);
        return;
    }

    avgFill += (fill - avgFill) * 0.01;
    // A target of 1024 with an average of 1536 gives 0.001, so the reader consumes 0.1 % faster.
    const auto correction = juce::jlimit (-0.005, 0.005, (avgFill - tgt) * 0.002 / tgt);
    const auto step = ratio * (1.0 + correction);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* ring = buffer.data() + (size_t) ch * (size_t) capacity;
        auto* out = outputs[ch];

        for (int j = 0; j < count; ++j)
        {
            const auto u = readPos + j * step;
            const auto i = (juce::int64) std::floor (u);
            const auto frac = (float) (u - (double) i);
            const auto a = ring[(size_t) (i % capacity)];
            const auto b = ring[(size_t) ((i + 1) % capacity)];
            out[j] = a + (b - a) * frac;
        }
    }

    readPos += count * step;
    lastFill.store ((int) fill);
}

} // namespace vesk
