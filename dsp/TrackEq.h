#pragma once

#include <array>
#include <atomic>

namespace vesk
{

/** The four-band EQ of a strip. Settings are atomics written by the message thread; each
    band's design and filter state (State) belongs to the renderer that runs the EQ. */
struct TrackEq
{
    enum BandType
    {
        peak = 0,
        lowShelf = 1,
        highShelf = 2,
        highPass = 3,
        lowPass = 4
    };

    struct Band
    {
        Band() = default;
        Band (int typeIn, float freqIn, float qIn) noexcept : freq (freqIn), q (qIn), type (typeIn) {}

        std::atomic<float> freq { 1000.0f };
        std::atomic<float> gain { 0.0f };
        std::atomic<float> q { 1.0f };
        std::atomic<int> type { peak };
        std::atomic<bool> on { true };
    };

    /** Audio-thread state of one band. */
    struct BandState
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1[2] = { 0.0, 0.0 };
        double z2[2] = { 0.0, 0.0 };
        float smoothFreq = 1000.0f, smoothGain = 0.0f, smoothQ = 1.0f;
        float designedFreq = 0.0f, designedGain = 0.0f, designedQ = 0.0f;
        double designedRate = 0.0;
        int designedType = -1;
        bool designed = false;
    };

    std::atomic<bool> enabled { false };
    std::array<Band, 4> bands { { Band (lowShelf, 100.0f, 0.7f),
                                  Band (peak, 500.0f, 1.0f),
                                  Band (peak, 2500.0f, 1.0f),
                                  Band (highShelf, 8000.0f, 0.7f) } };

    /** What one renderer keeps of the EQ between blocks: the four bands' states. */
    using State = std::array<BandState, 4>;

    /** Filters a stereo block in place in sub-blocks of 64 samples with the renderer's
        state; a band's changed settings glide 30 % of the way per sub-block. A disabled or
        flat EQ leaves the samples untouched and clears every band's state. The thread of
        the renderer that owns the state; allocates nothing. */
    void process (State& states, float* left, float* right, int numSamples, double sampleRate) const noexcept;

    /** One strip's EQ, state and stereo block, for processGroup. */
    struct Strip
    {
        const TrackEq* eq;
        State* states;
        float* left;
        float* right;
    };

    /** Most strips processGroup runs side by side. */
    static constexpr int maxGroup = 4;

    /** Runs the EQs of up to maxGroup strips over blocks of the same length side by side,
        which keeps the processor busier than one strip's chain of recursions can; each
        strip's samples and state are exactly those process() gives it alone. */
    static void processGroup (const Strip* strips, int count, int numSamples, double sampleRate) noexcept;

    /** Where the processor has AVX-512, four strips' filters run in one register; both
        forms give the same samples. false keeps to the SSE2 form (tests compare them). */
    static void allowWideVectors (bool allowed) noexcept;

    /** Response in dB of the whole EQ from the bands' settings (not the gliding values):
        0 while disabled. Any thread. */
    double responseDb (double frequency, double sampleRate) const noexcept;
};

} // namespace vesk
