/*
 * Wraps another writer under the same format and forwards its calls.
 */
#include "engine/RecordingFileWriter.h"

namespace vesk
{

// The base reads the format before inner takes wavWriter over, so wavWriter must not be null.
RecordingFileWriter::RecordingFileWriter (std::unique_ptr<juce::AudioFormatWriter> wavWriter)
    : juce::AudioFormatWriter (nullptr, wavWriter->getFormatName(), wavWriter->getSampleRate(),
                               (unsigned int) wavWriter->getNumChannels(), (unsigned int) wavWriter->getBitsPerSample()),
      inner (std::move (wavWriter))
{
    usesFloatingPointData = inner->isFloatingPoint();
}

bool RecordingFileWriter::write (const int** samplesToWrite, int numSamples)
{
    const bool ok = inner->write (samplesToWrite, numSamples);
    // Refused samples count too, having left the FIFO.
    drained += numSamples;
    return ok;
}

bool RecordingFileWriter::flush()
{
    return inner->flush();
}

} // namespace vesk
