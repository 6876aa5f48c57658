/*
 * Resamples a WAV recording by way of a sibling file, so the original is untouched until the last
 * step. The wanted output length is worked out first and then governs everything: the sink cuts
 * the converter's output to it, silence fills any shortfall, and the reopened sibling must report
 * exactly that length before it is moved over the recording. Each failure after the sibling is
 * begun deletes it.
 */
#include "media/ConvertRecordingRate.h"

#include "base/ChildFile.h"
#include "dsp/RateConverter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace vesk
{

namespace
{
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    // The reader takes over the released stream; `true` makes JUCE delete the stream as well when
    // it is no readable WAV.
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

// On POSIX systems rename replaces an existing target in one step, which needs both paths on the
// same volume.
bool renameOnto (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

constexpr int readBlock = 4096;

bool writeConverted (juce::AudioFormatReader& reader, const juce::File& sibling, double targetRate, int bitDepth,
                     juce::int64 outLength)
{
    const int channels = (int) juce::jmin (reader.numChannels, 2u);

    auto stream = std::make_unique<juce::FileOutputStream> (sibling, 32768);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), targetRate, (unsigned int) channels, bitDepth, {}, 0));
    if (writer == nullptr)
        return false;
    // A created writer owns the stream, so it is let go here: earlier, a failed createWriterFor
    // would leak it, and later it would be deleted twice.
    stream.release();

    RateConverter converter;
    juce::String error;
    if (! converter.prepare (channels, reader.sampleRate, targetRate, error))
        return false;

    juce::int64 written = 0;
    // Output past outLength is dropped and still counts as success. With outLength 48000 and 47990
    // written, a block of 64 adds 10 frames.
    const RateConverter::Sink write = [&] (const float* const* samples, int count)
    {
        const auto n = (int) juce::jmin ((juce::int64) count, outLength - written);
        written += n;
        return n <= 0 || writer->writeFromFloatArrays (samples, channels, n);
    };

    juce::AudioBuffer<float> block (channels, readBlock);
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += readBlock)
    {
        const int count = (int) juce::jmin ((juce::int64) readBlock, reader.lengthInSamples - position);
        if (! reader.read (&block, 0, count, position, true, channels > 1)
            || ! converter.push (block.getArrayOfReadPointers(), count, write))
            return false;
    }
    if (! converter.finish (write))
        return false;

    // Rounding may leave the converted stream a sample short of the length.
    block.clear();
    // Each turn offers a silent block and the sink takes just the missing frames.
    while (written < outLength)
        if (! write (block.getArrayOfReadPointers(), readBlock))
            return false;

    return writer->flush();
}
} // namespace

bool convertRecordingRate (const juce::File& file, double targetRate, int bitDepth, const FileReplacer& replace)
{
    juce::int64 outLength = 0;
    const auto sibling = siblingFile (file, file.getFileNameWithoutExtension() + "_conv.wav");
    {
        // The braces close this reader before the recording is replaced.
        auto reader = openWav (file);
        if (reader == nullptr)
            return false;
        if (targetRate <= 0.0 || std::abs (reader->sampleRate - targetRate) < 0.5)
            return true;

        const double ratio = reader->sampleRate / targetRate;
        // 1000 frames from 44100 to 48000 Hz: 1000 / 0.91875 = 1088.4, so 1088.
        outLength = (juce::int64) std::llround ((double) reader->lengthInSamples / ratio);

        // FileOutputStream appends to an existing file, so a leftover sibling has to go first.
        sibling.deleteFile();
        if (! writeConverted (*reader, sibling, targetRate, bitDepth, outLength))
        {
            sibling.deleteFile();
            return false;
        }
    }

    // The recording is replaced only by a converted file that reads back whole.
    {
        auto check = openWav (sibling);
        if (check == nullptr || check->lengthInSamples != outLength || std::abs (check->sampleRate - targetRate) >= 0.5)
        {
            // The file is closed before it is deleted.
            check.reset();
            sibling.deleteFile();
            return false;
        }
    }

    const bool moved = replace ? replace (sibling, file) : renameOnto (sibling, file);
    if (! moved)
        sibling.deleteFile();
    return moved;
}

} // namespace vesk
