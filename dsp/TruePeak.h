#pragma once

namespace vesk
{

/** The true peak of one channel as ITU-R BS.1770-4 Annex 2 measures it: the signal
    oversampled four times by a polyphase low-pass (the three phases between the
    samples, sixteen taps each), the largest absolute value of the oversampled signal and
    of the samples themselves.

    The three oversampled values that process() computes for input n lie between samples
    n - delay and n - delay + 1, so a stretch is measured completely once `delay` more
    samples have followed it; the history of the last fifteen samples persists across
    calls. One thread at a time; never allocates, locks or waits. */
class TruePeak
{
public:
    static constexpr int taps = 16;

    /** Input samples between a sample and the oversampled values that follow it. */
    static constexpr int delay = taps / 2;

    /** Clears the history. */
    void reset() noexcept;

    /** Largest |value| over the samples and the oversampled values that n new samples
        complete. */
    float process (const float* x, int n) noexcept;

    /** For each new sample x[i], out[i] = the largest |value| of the segment from
        sample i - delay to sample i - delay + 1: both samples and the three oversampled
        values between them. out may not be x. */
    void segmentLevels (const float* x, float* out, int n) noexcept;

private:
    static constexpr int chunk = 256;

    /** Puts up to `chunk` samples after the history and fills their oversampled values
        into the three rows of oversampled. */
    void oversample (const float* x, int n) noexcept;

    /** Moves the last samples of the chunk of n into the history. */
    void keepHistory (int n) noexcept;

    float work[taps - 1 + chunk] {};   // history, then the chunk's samples
    float oversampled[3][chunk] {};
    float levels[chunk] {};
};

} // namespace vesk
