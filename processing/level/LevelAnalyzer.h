#pragma once

#include "dsp/Biquad.h"

#include <cstdint>
#include <vector>

namespace vesk::level
{

/** The measurement of one track's signal for levelling, in 100 ms blocks: the mean
    K-weighted energy of both channels, the largest sample and whether the block holds a
    pitched voice (a 100 ms window, low-passed below 3.5 kHz, tested for pitch at its start
    and middle).

    Construct it at the signal's rate, feed every sample with process, then call finish.
    One thread at a time; any thread but the audio thread (each block's pitch test
    allocates). */
class Analyzer
{
public:
    explicit Analyzer (double sampleRate);

    /** Feeds numSamples sample pairs; a mono signal passes its channel as both sides. */
    void process (const float* left, const float* right, int numSamples);

    /** Closes the measurement: a last partial block counts only when it holds more than a
        quarter of a block. */
    void finish();

    /** Samples per block: a tenth of the rate, at least one. */
    int getBlockLength() const noexcept { return blockLength; }

    // One entry a closed block.
    std::vector<double> energies;          // mean K-weighted energy, both channels summed
    std::vector<float> peaks;              // largest absolute sample of either channel
    std::vector<uint8_t> voicedFlags;      // 1 when the pitch test found a voice

private:
    void closeBlock();
    bool blockVoiced() const;

    double rate;
    int blockLength;
    Biquad shelf[2], highPass[2], lowPass;

    double energySum = 0.0;
    int count = 0;
    float peak = 0.0f;
    std::vector<float> mono;               // the block's low-passed mono samples
};

/** Loudness per block, in dB. */
struct Series
{
    std::vector<float> lufs;               // over the block and its neighbours, -100 for silence
    std::vector<float> peakDb;             // -120 for silence
    std::vector<uint8_t> voiced;
};

/** For each block, over it, the two blocks before and the one after (those that exist):
    the loudness of the blocks no more than 20 dB below the loudest of them, their largest
    sample, and whether any of them is voiced. */
Series loudnessSeries (const Analyzer& analyzer);

} // namespace vesk::level
