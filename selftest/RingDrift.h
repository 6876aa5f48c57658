#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** What a ring between two devices did under a simulated clock drift. */
struct RingDriftResult
{
    int underruns = 0;
    int resyncs = 0;
    int lastFill = 0;
    int target = 0;
    float largestJump = 0.0f;         // between consecutive output samples of counted reads
    juce::int64 examinedSamples = 0;  // output samples of counted reads
};

/** Plays both sides of one mono ResamplingFifo (capacity 16384, target 1152) on simulated
    clocks for seconds: the writer appends 512-sample blocks of a unit sine of toneHz at
    writerRate whenever its clock is not ahead of the reader's, the reader takes 512 samples
    at writerRate / readerRate otherwise. A read counts once the ring is primed and when it
    caused no new underrun. Nothing waits for real time. */
RingDriftResult simulateRingDrift (double writerRate, double readerRate, double seconds, double toneHz);

} // namespace vesk
