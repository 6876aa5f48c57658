#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vesk
{

/** Opens the writer of an export file for a format key (any case): "aiff" the AIFF
    writer, "flac" the FLAC writer (at most 24 bits), anything else the WAV writer (32
    bits as floating point). An existing file of that name is deleted first; the stream
    writes through a 32768-byte buffer, with no metadata and quality index 0.
    Returns the writer, which owns its stream, or null with error set: "Impossibile
    creare " and the path when the file cannot be opened, "Formato o profondita' di bit
    non supportati." when the format refuses the rate, channels or depth. Job threads. */
std::unique_ptr<juce::AudioFormatWriter> createExportWriter (const juce::String& formatKey, const juce::File& file,
                                                             double sampleRate, int bitsPerSample, juce::String& error,
                                                             int numChannels);

} // namespace vesk
