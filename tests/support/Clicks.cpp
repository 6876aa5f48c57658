/*
 * Makes a test signal with clicks at known samples and finds those clicks again in rendered or
 * decoded audio. loudestSample finds the peak near an expected place, and clickPosition refines it
 * to a fraction of a sample.
 */
#include "support/Clicks.h"

#include <cmath>

namespace vesk::test
{

Signal clicksAtWholeSeconds (double rate, int first)
{
    const auto period = (juce::int64) std::llround (rate);
    return [period, rate, first] (int, juce::int64 i)
    {
        // At rate 44100 and first 1, sample 0 is hum and samples 44100 and 88200 are clicks. The
        // channel is ignored, so all channels carry the same signal.
        const bool click = i % period == 0 && i / period >= first;
        const auto hum = 0.001f * (float) std::sin (juce::MathConstants<double>::twoPi * 50.0 * (double) i / rate);
        return click ? 0.8f : hum;
    };
}

int loudestSample (const juce::AudioBuffer<float>& audio, int ch, double around, double rate)
{
    // At 48000 this is 2400 samples to either side.
    const auto reach = (int) (0.05 * rate);
    const auto from = juce::jmax (0, (int) around - reach);
    const auto to = juce::jmin (audio.getNumSamples(), (int) around + reach + 1);
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (audio.getSample (ch, i)) > std::abs (audio.getSample (ch, best)))
            best = i;
    return best;
}

double clickPosition (const juce::AudioBuffer<float>& audio, int ch, double around, double rate)
{
    const auto peak = loudestSample (audio, ch, around, rate);
    double sum = 0.0, weighted = 0.0;
    for (int i = juce::jmax (0, peak - 16); i <= juce::jmin (audio.getNumSamples() - 1, peak + 16); ++i)
    {
        const auto e = (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        sum += e;
        weighted += e * i;
    }
    // Equal samples at 100 and 101 give 100.5. Silence has no energy to divide by, so the peak's
    // index stands in.
    return sum > 0.0 ? weighted / sum : (double) peak;
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> b;
    // A file that cannot be read leaves rate 0 and an empty buffer.
    rate = 0.0;
    if (reader == nullptr)
        return b;
    rate = reader->sampleRate;
    b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
    return b;
}

} // namespace vesk::test
