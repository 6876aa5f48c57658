#pragma once

#include "dsp/TruePeak.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Loudness
{

/** ITU-R BS.1770 / EBU R128 loudness meter for a stereo signal.

    Momentary (400 ms), short-term (3 s) and gated integrated loudness in LUFS, the
    loudness range in LU, the sample peak and the true peak of ITU-R BS.1770-4 Annex 2
    (linear, four-times oversampled), and a dialogue-gated integrated loudness that counts
    only the 100 ms blocks whose energy lies mostly in the 300-3400 Hz band.

    One thread calls prepare, process and reset (the audio thread for the master meter,
    a job thread for an offline one). The readings are atomics that any thread may load;
    other threads only switch the speech gate and ask for a reset. */
class Meter
{
public:
    Meter();

    /** Designs the filters for the rate, sets 100 ms blocks (at least one sample) and
        resets. Processing thread, never while process runs. */
    void prepare (double sampleRate);

    /** Feeds one stereo block; a mono signal is fed as the same samples on both sides.
        NaN and infinite samples count as silence in every reading. Runs a reset first
        when one was requested. Processing thread; never allocates, locks or waits. */
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** Starts a new measurement: clears every history, histogram and reading; keeps the
        filter design, the block length and `speechOnly`. Processing thread. */
    void reset() noexcept;

    /** Samples per block (a tenth of the rate). */
    int getBlockLength() const noexcept { return blockLength; }

    /** Dialogue-gated integrated loudness on or off. Any thread. */
    void setSpeechOnly (bool on) noexcept { speechOnly = on; }
    bool isSpeechOnly() const noexcept { return speechOnly.load(); }

    /** Asks the processing thread to reset at its next block. Any thread. */
    void requestReset() noexcept { resetRequested = true; }
    bool isResetPending() const noexcept { return resetRequested.load(); }

    // Readings and controls shared with other threads.
    std::atomic<float> momentary { -100.0f };      // LUFS, -100 = no reading
    std::atomic<float> shortTerm { -100.0f };      // LUFS
    std::atomic<float> integrated { -100.0f };     // LUFS
    std::atomic<float> loudnessRange { 0.0f };     // LU
    std::atomic<float> samplePeak { 0.0f };        // linear, held until reset
    std::atomic<float> truePeak { 0.0f };          // linear, held until reset
    std::atomic<float> speechShare { 0.0f };       // share of counted blocks holding speech

private:
    std::atomic<bool> speechOnly { false };        // dialogue-gated integrated loudness
    std::atomic<bool> resetRequested { false };    // set by any thread; applied by process

    static constexpr int ringSize = 30;
    static constexpr int histogramBins = 800;

    /** A biquad in transposed direct form II; the identity until designed. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;
    };

    using Histogram = std::array<uint32_t, histogramBins>;

    void measure (const float* left, const float* right, int numSamples,
                  float& peak, float& interpolated) noexcept;
    void runSegment (const float* left, const float* right, int numSamples,
                     float& peak, float& interpolated) noexcept;
    void endBlock() noexcept;
    void updateIntegrated (double momentaryLufs) noexcept;
    void updateRange (double shortTermLufs) noexcept;

    static double gatedMeanEnergy (const Histogram&, double gateLufs) noexcept;
    static double percentile (const Histogram&, double gateLufs, uint32_t total, double p) noexcept;

    enum { shelfL, shelfR, highPassL, highPassR, speechHighPass, speechLowPass, numSections };
    std::array<Section, numSections> sections;

    std::array<double, ringSize> monoHistory {};
    std::array<double, ringSize> speechHistory {};
    double monoSum = 0.0, speechSum = 0.0;
    uint32_t speechBlocks = 0, countedBlocks = 0;
    vesk::TruePeak truePeaks[2];                  // one oversampler a side
    std::array<double, ringSize> kHistory {};
    Histogram integratedHistogram {};
    Histogram shortTermHistogram {};
    int32_t ringIndex = 0;
    int32_t filled = 0;
    int32_t blockSamples = 0;
    int32_t blockLength = 4800;
    double kSum = 0.0;
};

} // namespace Loudness
