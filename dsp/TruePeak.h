#pragma once

namespace vesk
{

/** The true peak of one channel as ITU-R BS.1770-4 Annex 2 measures it: the signal
    oversampled four times by a polyphase low-pass (four phases of seventeen taps), the
    largest absolute value of the oversampled signal and of the samples themselves.

    The four oversampled values that process() computes for input n lie from sample
    n - delay up to sample n - delay + 1, so a stretch is measured completely once
    `delay` more samples have followed it; the history of the last sixteen samples
    persists across calls. One thread at a time; never allocates, locks or waits. */
class TruePeak
{
public:
    static constexpr int taps = 17;

    /** Input samples between a sample and the oversampled values that follow it. */
    static constexpr int delay = taps / 2;

    /** Clears the history. */
    void reset() noexcept;

    /** Largest |value| over the samples and the oversampled values that n new samples
        complete. */
    float process (const float* x, int n) noexcept;

    /** For each new sample x[i], out[i] = the largest |value| of the segment from
        sample i - delay to sample i - delay + 1: both samples and the four oversampled
        values between them. out may not be x. */
    void segmentLevels (const float* x, float* out, int n) noexcept;

private:
    static constexpr int chunk = 256;

    /** Puts up to `chunk` samples after the history and fills their oversampled values
        into the four rows of phases. */
    void oversample (const float* x, int n) noexcept;

    /** Moves the last samples of the chunk of n into the history. */
    void keepHistory (int n) noexcept;

    float work[taps - 1 + chunk] {};   // history, then the chunk's samples
    float phases[4][chunk] {};
    float levels[chunk] {};
};

} // namespace vesk
