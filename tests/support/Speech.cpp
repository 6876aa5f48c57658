/*
 * Makes spoken test signals by running espeak-ng as a process that writes a WAV below the test's
 * HOME. The file is read back as a buffer, which saidSignal() resamples to the wanted rate and
 * wraps in a function from sample index to value.
 */
#include "support/Speech.h"

#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vesk::test
{

juce::AudioBuffer<float> speak (const juce::String& text, juce::String& error, const juce::String& voice, int wordsPerMinute)
{
    const auto file = testHome().getNonexistentChildFile ("speech", ".wav");
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "espeak-ng", "-v", voice, "-s", juce::String (wordsPerMinute), "-w", file.getFullPathName(), text }))
    {
        error = "espeak-ng cannot be started";
        return {};
    }
    // Reading the output to its end waits for the process, so the exit code and the file are
    // looked at only after it is done.
    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0 || ! file.existsAsFile())
    {
        error = "espeak-ng failed: " + output;
        return {};
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName();
        return {};
    }
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    // The floor of 0.001 limits the gain to 1000 and avoids a division by zero when the audio is
    // silent.
    buffer.applyGain (1.0f / std::max (0.001f, buffer.getMagnitude (0, buffer.getNumSamples())));
    return buffer;
}

std::vector<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    const double ratio = fromRate / toRate;
    // Four samples fewer than the rescaled length: 22050 samples taken from 22050 to 44100 Hz have
    // a ratio of 0.5 and give 44096.
    std::vector<float> out ((size_t) std::floor (in.getNumSamples() / ratio) - 4);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, in.getReadPointer (0), out.data(), (int) out.size());
    return out;
}

SaidSignal saidSignal (const juce::String& text, const juce::String& voice, double rate, double silence, float gainDb)
{
    juce::String error;
    const auto said = speak (text, error, voice);
    if (said.getNumSamples() == 0)
    {
        // ADD_FAILURE does not end the test, so the caller goes on with a length of 0.
        ADD_FAILURE() << error;
        return {};
    }

    // The lambda below outlives this call, so it shares ownership of the samples, and copies of it
    // share one vector.
    const auto samples = std::make_shared<std::vector<float>> (resample (said, speechRate, rate));
    const auto gain = juce::Decibels::decibelsToGain (gainDb);
    const auto lead = (juce::int64) std::llround (silence * rate);
    SaidSignal result;
    result.length = (juce::int64) samples->size() + 2 * lead;
    result.signal = [samples, gain, lead] (int, juce::int64 i)
    {
        // With 0.5 s of silence at 48000 Hz lead is 24000, so index 24000 gives the first sample
        // of speech; indices outside the speech give 0.
        const auto at = i - lead;
        return at >= 0 && at < (juce::int64) samples->size() ? gain * (*samples)[(size_t) at] : 0.0f;
    };
    return result;
}

} // namespace vesk::test
