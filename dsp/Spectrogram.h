#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace vesk
{

/** A picture of a stretch of audio: one column per moment, rows on a logarithmic
    frequency axis from 60 Hz at the bottom to 12 kHz (or the Nyquist frequency when lower)
    at the top, the level as colour (-90 dB black through blue, cyan, green and yellow to
    white at -20 dB and above).

    Column c reads a 1024-point Hann-windowed frame of the channels' mean centred at
    start + (c + 0.5) * length / width; samples outside the buffer count as silence. The
    result is an RGB image of max(1, width) x max(1, height), black when there is nothing
    to draw (no samples, a length of 0 or less, a width or height of 0 or less).

    Pure and stateless but for the window table, which is built once per process; any
    thread but the audio thread (it allocates its image and two working buffers a call). */
juce::Image renderSpectrogram (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                               double sampleRate, int width, int height);

} // namespace vesk
