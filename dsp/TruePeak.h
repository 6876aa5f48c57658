#pragma once

namespace vesk
{

/** The true peak of one channel as ITU-R BS.1770-4 Annex 2 measures it: the signal
    oversampled four times by the Recommendation's 48-tap polyphase low-pass (four phases
    of twelve taps), the largest absolute value of the oversampled signal and of the
    samples themselves. The filter's four phases fall at 1/8, 3/8, 5/8 and 7/8 of the way
    between two samples, none on a sample, so the samples are counted as well.

    The four oversampled values that process() computes for input n lie between samples
    n - delay and n - delay + 1, so a stretch is measured completely once `delay` more
    samples have followed it; the history of the last eleven samples persists across
    calls. One thread at a time; never allocates, locks or waits. */
class TruePeak
{
public:
    static constexpr int taps = 12;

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
    static constexpr int phases = 4;

    /** Puts up to `chunk` samples after the history and fills their oversampled values
        into the four rows of oversampled. */
    void oversample (const float* x, int n) noexcept;

    /** Moves the last samples of the chunk of n into the history. */
    void keepHistory (int n) noexcept;

    float work[taps - 1 + chunk] {};   // history, then the chunk's samples
    float oversampled[phases][chunk] {};
    float levels[chunk] {};
};

} // namespace vesk
