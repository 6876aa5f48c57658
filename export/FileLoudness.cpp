/*
 * Streams a decoded file through a loudness meter in fixed chunks, tracking the largest sample on
 * the way, and returns the meter's integrated value.
 */
#include "export/FileLoudness.h"

#include "dsp/LoudnessMeter.h"

#include <cmath>
#include <memory>

namespace vesk
{

float measureFileLoudness (juce::AudioFormatManager& formats, const juce::File& file, float* peakOut)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return -100.0f;

    Loudness::Meter meter;
    meter.prepare (reader->sampleRate);

    constexpr int chunk = 4096;
    juce::AudioBuffer<float> buffer (2, chunk);
    const bool mono = reader->numChannels < 2;
    float peak = 0.0f;
    for (juce::int64 done = 0; done < reader->lengthInSamples; done += chunk)
    {
        // The last chunk is shorter: 10000 samples are read as 4096, 4096 and 1808.
        const int n = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - done);
        buffer.clear();
        reader->read (&buffer, 0, n, done, true, ! mono);
        if (mono)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        peak = juce::jmax (peak, buffer.getMagnitude (0, n));
        meter.process (buffer.getReadPointer (0), buffer.getReadPointer (1), n);
    }

    if (peakOut != nullptr)
    {
        // log10 of 0 is minus infinity, so silence is given the floor directly; a peak of 0.5
        // gives about -6.0.
        const float db = peak > 0.0f ? 20.0f * std::log10 (peak) : -120.0f;
        *peakOut = juce::jmax (db, -120.0f);
    }
    return meter.integrated.load();
}

} // namespace vesk
