#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vesk
{

/** Pitch-keeping time-stretch by waveform-similarity overlap-add.

    stretch() writes the region [start, start + length) of source made ratio times as long:
    the source's channel count and max(1, round(length * ratio)) samples. Frames of 40 ms
    (at least 256 samples) overlap by half under a periodic Hann window; each frame's
    source position is searched within a quarter frame of its nominal place for the best
    match with the previous frame's natural continuation, on the mean of the channels, so
    every channel takes the same positions. A length below 1 gives one silent sample.

    The object keeps its working buffers between calls and only grows them, so a render
    that stretches many pieces allocates once. One thread at a time; not on the audio
    thread (it allocates when a buffer grows). */
class Wsola
{
public:
    /** Resizes out (reusing its memory) and overwrites all of it with the stretched region. */
    void stretch (const juce::AudioBuffer<float>& source, int start, int length, double ratio, double sampleRate,
                  juce::AudioBuffer<float>& out);

private:
    template <typename T>
    struct Scratch
    {
        std::unique_ptr<T[]> data;
        size_t capacity = 0;

        /** At least n elements, their values left as they were (or undefined). */
        T* get (size_t n)
        {
            if (n > capacity)
            {
                data.reset (new T[n]);
                capacity = n;
            }
            return data.get();
        }
    };

    Scratch<float> mono, decimated, window, reference, candidate;
    Scratch<double> energy;
    int windowFrame = 0;   // the frame the window holds
};

/** The region stretched by a Wsola of its own, as a new buffer. Any thread but the audio
    thread (it allocates). */
juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& source, int start, int length, double ratio,
                                       double sampleRate);

} // namespace vesk
