#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vesk
{

/** An audio file being written by an export. The samples go to a temporary file beside
    the target, which replaces the target only when finish() succeeds: a writer dropped
    unfinished (a failure, a cancel) deletes its temporary file and leaves a file already
    at the target as it was. One thread uses an object at a time (the export's). */
class ExportWriter
{
public:
    /** What the file stream under the format's writer did: the bytes it was given up to
        the end of the file, and whether writing them failed. */
    struct StreamRecord
    {
        juce::int64 end = 0;
        bool failed = false;
    };

    ExportWriter (const juce::File& target, std::unique_ptr<juce::TemporaryFile> temporary,
                  std::unique_ptr<juce::AudioFormatWriter> writer, std::shared_ptr<StreamRecord> record);
    ~ExportWriter();

    /** Appends samples [start, start + numSamples) of the buffer's first channels (as
        many as the file has). False when the file cannot take them (a full disk); the
        writer is then unusable. */
    bool write (const juce::AudioBuffer<float>& buffer, int start, int numSamples);

    /** Completes the file and moves it over the target. False with "Impossibile
        scrivere " + the target's path when a write failed, the file came out shorter
        than what was written to it (a disk that filled up as it closed) or the move did
        not work. */
    bool finish (juce::String& error);

    /** The format's writer: its rate, channels, depth and whether it writes floats. */
    const juce::AudioFormatWriter& getFormatWriter() const noexcept { return *writer; }

    const juce::File& getTarget() const noexcept { return target; }

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::shared_ptr<StreamRecord> record;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (ExportWriter)
};

/** "Il percorso indicato e' una cartella: " + the path: an export never replaces a folder. */
juce::String folderAtTarget (const juce::File& target);

/** Opens the writer of an export file: "aiff" (any case) writes AIFF (32 bits as
    integers), "flac" FLAC (a request for 32 bits is written as 24), any other key WAV (32
    bits as floating point).
    Creates the file's folder when missing. Returns null with error "Impossibile creare "
    + the file's full path when the file cannot be written there, folderAtTarget when a
    folder stands at the path (finish() refuses one that appeared meanwhile), or "Formato
    o profondita' di bit non supportati." when the format refuses the rate, channels or
    depth. Any thread. */
std::unique_ptr<ExportWriter> createExportWriter (const juce::String& formatKey, const juce::File& file,
                                                  double sampleRate, int bitsPerSample, juce::String& error,
                                                  int numChannels);

/** Opens the writer of a file in a format of the caller's (the mix-down's, chosen by the
    file's extension). Creates no folder: null with error "Impossibile creare " + the
    file's full path when the file cannot be opened, folderAtTarget when a folder stands
    at the path, or "Impossibile creare il writer audio." when the format makes no writer
    for the rate, channels and depth (a format that only reads). Any thread. */
std::unique_ptr<ExportWriter> createWriterInFormat (juce::AudioFormat& format, const juce::File& file,
                                                    double sampleRate, int bitsPerSample, int numChannels,
                                                    juce::String& error);

} // namespace vesk
