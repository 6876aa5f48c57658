#include "export/ExportWriter.h"

namespace vesk
{

namespace
{
/** A buffered file stream that keeps a record of what it was given and whether any of it
    failed, its last flush when closed included; the record outlives the stream, which the
    format's writer deletes. */
class RecordedFileStream : public juce::OutputStream
{
public:
    RecordedFileStream (const juce::File& file, std::shared_ptr<ExportWriter::StreamRecord> r)
        : stream (file, 32768), record (std::move (r))
    {
    }

    ~RecordedFileStream() override
    {
        stream.flush();
        check (stream.getStatus().wasOk());
    }

    bool openedOk() const noexcept { return stream.openedOk(); }

    void flush() override
    {
        stream.flush();
        check (stream.getStatus().wasOk());
    }

    juce::int64 getPosition() override { return stream.getPosition(); }

    bool setPosition (juce::int64 position) override
    {
        noteEnd();
        return check (stream.setPosition (position));
    }

    bool write (const void* data, size_t numBytes) override
    {
        const bool ok = check (stream.write (data, numBytes));
        noteEnd();
        return ok;
    }

private:
    bool check (bool ok)
    {
        if (! ok)
            record->failed = true;
        return ok;
    }

    void noteEnd() { record->end = juce::jmax (record->end, stream.getPosition()); }

    juce::FileOutputStream stream;
    std::shared_ptr<ExportWriter::StreamRecord> record;
};

/** JUCE's AIFF format with 32-bit integer samples too: its writer handles them, only the
    format's list of depths leaves them out. */
class Aiff32AudioFormat : public juce::AiffAudioFormat
{
public:
    juce::Array<int> getPossibleBitDepths() override { return { 8, 16, 24, 32 }; }
};
} // namespace

juce::String folderAtTarget (const juce::File& target)
{
    return TRANS ("Il percorso indicato e' una cartella: ") + target.getFullPathName();
}

ExportWriter::ExportWriter (const juce::File& targetFile, std::unique_ptr<juce::TemporaryFile> temporaryFile,
                            std::unique_ptr<juce::AudioFormatWriter> formatWriter,
                            std::shared_ptr<StreamRecord> streamRecord)
    : target (targetFile),
      temporary (std::move (temporaryFile)),
      writer (std::move (formatWriter)),
      record (std::move (streamRecord))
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
    // Closing writes the header and the buffered rest, which is where a full disk often
    // shows: the file must then be as long as what the stream was given.
    writer.reset();

    if (target.isDirectory())
    {
        failed = true;
        error = folderAtTarget (target);
        return false;
    }

    if (failed || temporary == nullptr || record->failed || temporary->getFile().getSize() != record->end
        || ! temporary->overwriteTargetFileWithTemporary())
    {
        failed = true;
        error = TRANS ("Impossibile scrivere ") + target.getFullPathName();
        return false;
    }
    return true;
}

namespace
{
// The file under a temporary name beside it, and the format's writer on it; unsupported
// is the error when the format refuses the rate, channels or depth.
std::unique_ptr<ExportWriter> openWriter (juce::AudioFormat& format, const juce::File& file, double sampleRate,
                                          int bitsPerSample, int numChannels, const juce::String& unsupported,
                                          juce::String& error)
{
    auto temporary = std::make_unique<juce::TemporaryFile> (file);
    auto record = std::make_shared<ExportWriter::StreamRecord>();
    auto stream = std::make_unique<RecordedFileStream> (temporary->getFile(), record);
    if (! stream->openedOk())
    {
        error = TRANS ("Impossibile creare ") + file.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (0, numChannels),
                                juce::jmax (0, bitsPerSample), {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        error = unsupported;
        return nullptr;
    }
    stream.release();   // owned by the writer now

    return std::make_unique<ExportWriter> (file, std::move (temporary), std::move (writer), std::move (record));
}
} // namespace

std::unique_ptr<ExportWriter> createExportWriter (const juce::String& formatKey, const juce::File& file,
                                                  double sampleRate, int bitsPerSample, juce::String& error,
                                                  int numChannels)
{
    // Moving the finished file into place would delete an empty folder there.
    if (file.isDirectory())
    {
        error = folderAtTarget (file);
        return nullptr;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = TRANS ("Impossibile creare ") + file.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormat> format;
    const auto key = formatKey.toLowerCase();
    if (key == "aiff")
        format = std::make_unique<Aiff32AudioFormat>();
    else if (key == "flac")
    {
        format = std::make_unique<juce::FlacAudioFormat>();
        bitsPerSample = juce::jmin (bitsPerSample, 24);
    }
    else
        format = std::make_unique<juce::WavAudioFormat>();

    return openWriter (*format, file, sampleRate, bitsPerSample, numChannels,
                       TRANS ("Formato o profondita' di bit non supportati."), error);
}

std::unique_ptr<ExportWriter> createWriterInFormat (juce::AudioFormat& format, const juce::File& file,
                                                    double sampleRate, int bitsPerSample, int numChannels,
                                                    juce::String& error)
{
    if (file.isDirectory())
    {
        error = folderAtTarget (file);
        return nullptr;
    }
    return openWriter (format, file, sampleRate, bitsPerSample, numChannels, TRANS ("Impossibile creare il writer audio."),
                       error);
}

} // namespace vesk
