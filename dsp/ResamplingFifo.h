#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace vesk
{

/** A single-writer, single-reader ring of float samples (one or two channels) that joins
    two audio callbacks running on independent clocks, possibly at different rates.

    The writer appends blocks and never waits; the reader resamples by linear
    interpolation at the ratio it is given (writer samples per output sample) and keeps
    the ring's fill near `target` with a slow correction of at most 0.5 %. A reader that
    finds the fill beyond three quarters of the ring (it stalled, or the writer ran far
    ahead) jumps back to the target (a resync); one that finds the ring dry outputs
    silence (an underrun) and primes again once `target` new samples have arrived.

    Threads: write() only on the writer's thread, read() only on the reader's thread,
    prepare() on the message thread while neither runs. `target` and `resetRequested`
    may be written by the message thread at any time; the counters by anyone. */
class ResamplingFifo
{
public:
    static constexpr int defaultCapacity = 16384;

    /** Two channels of defaultCapacity samples. */
    ResamplingFifo();

    /** Sizes the ring to zeros, sets `written` to 0 and asks the reader to prime again. */
    void prepare (int numChannels, int capacitySamples);

    int getNumChannels() const noexcept { return channels; }
    int getCapacity() const noexcept    { return capacity; }

    /** Appends count samples of each channel. Writer thread only. */
    void write (const float* const* channelData, int count) noexcept;

    /** Fills count samples of each output channel, consuming ratio writer samples per
        output sample (writer rate / reader rate). Reader thread only. */
    void read (float* const* outputs, int count, double ratio) noexcept;

    /** The fill, in writer samples, that the reader keeps. Atomic because the message
        thread moves it while the reader runs. */
    std::atomic<int> target { 1024 };

    /** Samples written per channel since the start: the writer's clock. */
    std::atomic<juce::int64> written { 0 };

    /** Set to make the reader prime again at its next read. */
    std::atomic<bool> resetRequested { true };

    /** Reads answered with silence because the ring ran dry. */
    std::atomic<int> underruns { 0 };

    /** Jumps of the read position back to the target. */
    std::atomic<int> resyncs { 0 };

    /** The fill measured at the last read. */
    std::atomic<int> lastFill { 0 };

private:
    std::vector<float> buffer;
    int channels = 0;
    int capacity = 0;

    // Reader-only state.
    double readPos = 0.0;
    double avgFill = 0.0;
    bool primed = false;
    juce::int64 primeFrom = 0;

    JUCE_DECLARE_NON_COPYABLE (ResamplingFifo)
};

} // namespace vesk
