#pragma once

#include "dsp/SincKernel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{

/** Converts a stream of one or two channels to another sample rate, in blocks of
    `blockSize` output samples. Upsampling uses JUCE's windowed-sinc interpolator;
    downsampling a windowed sinc scaled to the output rate (SincKernel), which removes
    what lies above the new Nyquist frequency instead of folding it back.

    Input is appended in pieces of any size; a block can be taken whenever the queues hold
    `needed()` samples, so a caller that takes every block it can after each piece keeps
    the queues below one piece plus one block, however long the stream. At the end of the
    input, padWithSilence() fills the queues up to a block's worth of zeros.

    JUCE's interpolator delays its output by `latencyInputSamples` input samples; the
    caller drops samplesToDrop() output samples at the start to keep the output aligned
    with the input. The downsampler has no delay: its output k is the input at k x ratio.
    One thread uses an object at a time. */
class StreamResampler
{
public:
    static constexpr int blockSize = 2048;
    static constexpr double latencyInputSamples = 100.0;

    /** Starts a new stream; ratio is input rate / output rate. */
    void prepare (int numChannels, double ratio);

    /** Output samples to drop at the start: the interpolator's delay at this ratio (0
        when downsampling). */
    juce::int64 samplesToDrop() const noexcept;

    /** Input samples the queues must hold before a block can be taken. */
    size_t needed() const noexcept { return neededInput; }

    /** Appends samples [start, start + count) of the buffer's first channels. */
    void push (const juce::AudioBuffer<float>& input, int start, int count);

    /** Pads every queue with zeros up to needed(): the end of the input. */
    void padWithSilence();

    /** When the queues hold enough, writes blockSize samples of each channel at the
        start of output, removes the input consumed and returns true; else false. */
    bool nextBlock (juce::AudioBuffer<float>& output);

    /** Samples waiting in the queues (the same for every channel). */
    size_t queued() const noexcept { return queues.empty() ? 0 : queues[0].size() - consumed; }

private:
    void downsample (juce::AudioBuffer<float>& output);

    double ratio = 1.0;
    bool bandLimited = false;
    SincKernel kernel;
    juce::int64 produced = 0;   // output samples made so far
    juce::int64 erased = 0;     // samples removed from the front of every queue
    size_t neededInput = 0;
    std::vector<juce::WindowedSincInterpolator> interpolators;
    std::vector<std::vector<float>> queues;
    size_t consumed = 0;   // samples at the front of every queue already used
};

} // namespace vesk
