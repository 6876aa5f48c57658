/*
 * Opens a file stream, picks an audio format from the key and hands the stream to the writer that
 * format makes.
 */
#include "export/ExportWriters.h"

namespace vesk
{

std::unique_ptr<juce::AudioFormatWriter> createExportWriter (const juce::String& formatKey, const juce::File& file,
                                                             double sampleRate, int bitsPerSample, juce::String& error,
                                                             int numChannels)
{
    // FileOutputStream opens an existing file at its end, so without this the new audio would
    // follow the old bytes.
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk())
    {
        error = TRANS ("Impossibile creare ") + file.getFullPathName();
        return nullptr;
    }

    const auto key = formatKey.toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    if (key == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (key == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // A request for 32 bits becomes 24 for FLAC and stays 32 for the other formats.
    const auto bits = key == "flac" ? std::min (bitsPerSample, 24) : bitsPerSample;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (0, numChannels), bits, {}, 0));
    // createWriterFor leaves the stream with the caller when it makes no writer, so the unique_ptr
    // still closes it here.
    if (writer == nullptr)
    {
        error = TRANS ("Formato o profondita' di bit non supportati.");
        return nullptr;
    }

    stream.release();   // owned by the writer now
    return writer;
}

} // namespace vesk
