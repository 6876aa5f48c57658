#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{

/** The brick-wall look-ahead limiter of track and master strips: 3 ms of look-ahead
    (n = lookahead samples, at least 16), an 80 ms release and a hard ceiling. Its
    latency is n - 1 samples. State of the last n - 1 samples and targets and a window of
    n gains, owned by the audio thread once prepared.

    A block runs in passes over chunks: the targets, their window minimum (a min filter
    of doubling width), the delay and the ceiling are vector loops; only the release and
    the running average go sample by sample. */
struct Limiter
{
    /** Reserves room for rates up to maxReservedRate, so that preparing at such a rate
        (also from the audio thread) allocates nothing. The state stays empty until
        prepare or reset. */
    Limiter();

    static constexpr double maxReservedRate = 192000.0;

    /** Look-ahead length n at a rate: lround(rate x 0.003), at least 16. */
    static int lookaheadFor (double rate) noexcept;

    /** Sets the rate, the look-ahead and the release coefficient, then resets. Allocates
        only for rates above maxReservedRate. */
    void prepare (double rate);

    /** Empties the delay lines and fills both windows with unity gain. */
    void reset();

    /** Limits samples [start, start + count) of the first two channels (one for a mono
        buffer) in place to +/- ceiling (linear) and returns the block's largest gain
        reduction in dB, 0 when it did not reduce and at most 100. Marks the buffer not
        clear. levels (may be null) gives the level to hold under the ceiling for each
        of the count samples, in place of the larger |sample| of the two channels (an
        export passes the true peak around each sample). Audio thread: no allocation, no
        locks; an unprepared limiter does nothing. */
    float process (juce::AudioBuffer<float>& buffer, int start, int count, float ceiling,
                   const float* levels = nullptr) noexcept;

    /** One limiter's block for processGroup: samples [start, start + count) of the first
        two channels of buffer, limited to ceiling, with levels as for process(); reduction
        gets what process() would return. */
    struct Run
    {
        Limiter* limiter;
        juce::AudioBuffer<float>* buffer;
        int start;
        float ceiling;
        const float* levels = nullptr;
        float reduction = 0.0f;
    };

    /** Most limiters processGroup runs side by side. */
    static constexpr int maxGroup = 4;

    /** Runs count limiters (different ones) over blocks of numSamples samples, up to
        maxGroup side by side, which keeps the processor busier than one limiter's release
        can; each one's samples, state and reduction are exactly those process() gives it
        alone. Audio thread: no allocation, no locks. */
    static void processGroup (Run* runs, int count, int numSamples) noexcept;

    double sampleRate = 48000.0;
    int lookahead = 144;
    int windowPos = 0;
    float release = 0.0003f;
    float gain = 1.0f;
    double sum = 0.0;

    /** The last n - 1 input samples and targets, oldest first; averageWindow is a ring of
        the last n gains at windowPos. */
    std::vector<float> delayL, delayR;
    std::vector<float> targetHistory;
    std::vector<float> averageWindow;

private:
    // Samples limited per pass; the scratch holds n - 1 + chunk values.
    static constexpr int chunk = 512;
    std::vector<float> scratchL, scratchR, scratchTargets, scratchMinimum, scratchGain;
    std::vector<double> scratchSum;

    bool ready() const noexcept;
    void findTargets (const Run& run, int done, int m) noexcept;
    void applyGains (const Run& run, int done, int m) noexcept;
    static float limitSideBySide (Run* const* runs, int count, int numSamples) noexcept;
    template <int G>
    static void releaseSideBySide (Limiter* const* limiters, int m, double* lowest) noexcept;
};

} // namespace vesk
