/*
 * Simulates two devices with different clocks sharing one ring, and measures how smooth the output
 * stays. Each loop pass either writes or reads one block and advances that side's clock by the
 * block's duration, so the clock that is behind acts next. The counters of the ring are copied
 * into the result at the end.
 */
#include "selftest/RingDrift.h"

#include "dsp/ResamplingFifo.h"

#include <cmath>
#include <vector>

namespace vesk
{

RingDriftResult simulateRingDrift (double writerRate, double readerRate, double seconds, double toneHz)
{
    constexpr int block = 512;
    RingDriftResult result;
    result.target = 1152;

    ResamplingFifo ring;
    ring.prepare (1, ResamplingFifo::defaultCapacity);
    ring.target = juce::jmin (ResamplingFifo::defaultCapacity / 4, result.target);

    std::vector<float> in ((size_t) block), out ((size_t) block);
    const float* inPointers[] { in.data() };
    float* outPointers[] { out.data() };

    double writerClock = 0.0, readerClock = 0.0, phase = 0.0;
    const double increment = juce::MathConstants<double>::twoPi * toneHz / writerRate;
    bool previousCounted = false;
    float previousLast = 0.0f;

    while (readerClock < seconds && writerClock < seconds)
    {
        // On equal clocks the writer goes first, so the first read already finds a block in the
        // ring.
        if (writerClock <= readerClock)
        {
            for (auto& sample : in)
            {
                sample = (float) std::sin (phase);
                phase += increment;
            }
            // Keeps the phase small, so that long runs do not lose precision in the sine.
            phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
            ring.write (inPointers, block);
            writerClock += block / writerRate;
            continue;
        }

        const int underrunsBefore = ring.underruns.load();
        ring.read (outPointers, block, writerRate / readerRate);
        readerClock += block / readerRate;

        const bool counted = ring.underruns.load() == underrunsBefore && ring.lastFill.load() > 0;
        if (counted)
        {
            // The seam to the previous block is compared only if that block counted too; otherwise
            // a gap from an underrun would be taken for a jump.
            float jump = previousCounted ? std::abs (out[0] - previousLast) : 0.0f;
            for (int i = 1; i < block; ++i)
                jump = juce::jmax (jump, std::abs (out[(size_t) i] - out[(size_t) i - 1]));
            result.largestJump = juce::jmax (result.largestJump, jump);
            result.examinedSamples += block;
        }
        previousCounted = counted;
        previousLast = out[(size_t) block - 1];
    }

    result.underruns = ring.underruns.load();
    result.resyncs = ring.resyncs.load();
    result.lastFill = ring.lastFill.load();
    return result;
}

} // namespace vesk
