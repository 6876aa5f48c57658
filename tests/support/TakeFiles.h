#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vesk::test
{

/** A short mono 16-bit 48 kHz WAV written by JUCE's writer (folders created), stamped with
    a Broadcast-WAV time reference in samples since midnight when timeReference >= 0. */
inline bool writeTakeWav (const juce::File& file, juce::int64 timeReference = -1, int samples = 480)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    file.deleteFile();

    juce::StringPairArray metadata;
    if (timeReference >= 0)
        metadata.set (juce::WavAudioFormat::bwavTimeReference, juce::String (timeReference));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 16, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, 0.25f * (float) std::sin (0.05 * i));
    return writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

} // namespace vesk::test
