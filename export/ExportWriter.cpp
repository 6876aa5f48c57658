#include "export/ExportWriter.h"

namespace vesk
{

ExportWriter::ExportWriter (const juce::File& targetFile, std::unique_ptr<juce::TemporaryFile> temporaryFile,
                            std::unique_ptr<juce::AudioFormatWriter> formatWriter)
    : target (targetFile), temporary (std::move (temporaryFile)), writer (std::move (formatWriter))
{
}

ExportWriter::~ExportWriter()
{
    // The writer closes its stream before the temporary file is deleted.
    writer.reset();
    temporary.reset();
}

bool ExportWriter::write (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    if (failed || writer == nullptr)
        return false;

    // The file takes its own number of channels from the first ones of the buffer.
    const float* channels[3] = {};   // null-terminated
    const int count = juce::jmin ((int) writer->getNumChannels(), buffer.getNumChannels(), 2);
    for (int ch = 0; ch < count; ++ch)
        channels[ch] = buffer.getReadPointer (ch, start);

    if (! writer->writeFromFloatArrays (channels, count, numSamples))
        failed = true;
    return ! failed;
}

bool ExportWriter::finish (juce::String& error)
{
    if (writer != nullptr && ! failed && ! writer->flush())
        failed = true;
    writer.reset();

    if (failed || temporary == nullptr || ! temporary->overwriteTargetFileWithTemporary())
    {
        failed = true;
        error = TRANS ("Impossibile scrivere ") + target.getFullPathName();
        return false;
    }
    return true;
}

std::unique_ptr<ExportWriter> createExportWriter (const juce::String& formatKey, const juce::File& file,
                                                  double sampleRate, int bitsPerSample, juce::String& error,
                                                  int numChannels)
{
    const auto cannotCreate = [&file, &error]
    {
        error = TRANS ("Impossibile creare ") + file.getFullPathName();
        return nullptr;
    };

    if (! file.getParentDirectory().createDirectory())
        return cannotCreate();

    auto temporary = std::make_unique<juce::TemporaryFile> (file);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile(), 32768);
    if (! stream->openedOk())
        return cannotCreate();

    std::unique_ptr<juce::AudioFormat> format;
    const auto key = formatKey.toLowerCase();
    if (key == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (key == "flac")
    {
        format = std::make_unique<juce::FlacAudioFormat>();
        bitsPerSample = juce::jmin (bitsPerSample, 24);
    }
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (0, numChannels),
                                 juce::jmax (0, bitsPerSample), {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        error = TRANS ("Formato o profondita' di bit non supportati.");
        return nullptr;
    }
    stream.release();   // owned by the writer now

    return std::make_unique<ExportWriter> (file, std::move (temporary), std::move (writer));
}

} // namespace vesk
