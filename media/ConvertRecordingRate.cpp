#include "media/ConvertRecordingRate.h"

#include "dsp/StreamResampler.h"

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
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

bool renameOnto (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

constexpr int readBlock = 4096;

bool writeConverted (juce::AudioFormatReader& reader, const juce::File& sibling, double targetRate, int bitDepth,
                     juce::int64 outLength)
{
    const double ratio = reader.sampleRate / targetRate;
    const int channels = (int) juce::jmin (reader.numChannels, 2u);

    auto stream = std::make_unique<juce::FileOutputStream> (sibling, 32768);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), targetRate, (unsigned int) channels, bitDepth, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    StreamResampler resampler;
    resampler.prepare (channels, ratio);
    juce::AudioBuffer<float> block (channels, readBlock);
    juce::AudioBuffer<float> produced (channels, StreamResampler::blockSize);

    auto toSkip = resampler.samplesToDrop();
    juce::int64 written = 0;
    juce::int64 readPosition = 0;

    while (written < outLength)
    {
        while (! resampler.nextBlock (produced))
        {
            block.clear();
            if (readPosition < reader.lengthInSamples)
            {
                const int count = (int) juce::jmin ((juce::int64) readBlock, reader.lengthInSamples - readPosition);
                if (! reader.read (&block, 0, count, readPosition, true, channels > 1))
                    return false;
            }
            readPosition += readBlock;
            resampler.push (block, 0, readBlock);
        }

        int start = 0;
        if (toSkip > 0)
        {
            start = (int) juce::jmin ((juce::int64) StreamResampler::blockSize, toSkip);
            toSkip -= start;
        }
        const int count = (int) juce::jmin ((juce::int64) (StreamResampler::blockSize - start), outLength - written);
        if (count > 0)
        {
            if (! writer->writeFromAudioSampleBuffer (produced, start, count))
                return false;
            written += count;
        }
    }
    return writer->flush();
}
} // namespace

bool convertRecordingRate (const juce::File& file, double targetRate, int bitDepth, const FileReplacer& replace)
{
    juce::int64 outLength = 0;
    const auto sibling = file.getSiblingFile (file.getFileNameWithoutExtension() + "_conv.wav");
    {
        auto reader = openWav (file);
        if (reader == nullptr)
            return false;
        if (targetRate <= 0.0 || std::abs (reader->sampleRate - targetRate) < 0.5)
            return true;

        const double ratio = reader->sampleRate / targetRate;
        outLength = (juce::int64) std::llround ((double) reader->lengthInSamples / ratio);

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
