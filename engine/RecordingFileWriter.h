#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace vesk
{

/** Passes the samples of a threaded writer's FIFO to a WAV writer and counts how many
    have reached it, so that the engine can tell how full the FIFO is. */
class RecordingFileWriter : public juce::AudioFormatWriter
{
public:
    explicit RecordingFileWriter (std::unique_ptr<juce::AudioFormatWriter> wavWriter);

    bool write (const int** samplesToWrite, int numSamples) override;
    bool flush() override;

    /** Samples handed to the WAV writer so far. Any thread. */
    std::atomic<juce::int64> drained { 0 };

private:
    std::unique_ptr<juce::AudioFormatWriter> inner;
};

} // namespace vesk
