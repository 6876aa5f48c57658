#pragma once

#include "media/Asset.h"
#include "model/ProjectLinks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace bench
{

/** Hands each copy a project publishes to a function. */
struct Published : vesk::SessionListener
{
    explicit Published (std::function<void (std::shared_ptr<const vesk::Session>)> f) : take (std::move (f)) {}
    void sessionPublished (std::shared_ptr<const vesk::Session> s) override { take (std::move (s)); }

    std::function<void (std::shared_ptr<const vesk::Session>)> take;
};

/** A transport standing still or playing at a position the benchmark moves. */
struct BenchTransport : vesk::TransportView
{
    bool playing = false;
    juce::int64 position = 0;

    bool isPlaying() const override { return playing; }
    juce::int64 nextPosition() const override { return position; }
};

/** 61 s of stereo noise at 48 kHz under a slow swell, with louder bursts four times a
    second, so that the dynamics of the strips keep working. Made once. */
inline std::shared_ptr<vesk::Asset> swellingNoise()
{
    static const auto asset = []
    {
        constexpr double rate = 48000.0;
        auto a = std::make_shared<vesk::Asset>();
        const int length = (int) rate * 61;
        a->buffer.setSize (2, length);
        juce::Random random (7);
        for (int i = 0; i < length; ++i)
        {
            const float swell = 0.1f + 0.4f * (float) (0.5 + 0.5 * std::sin (i * 2.0 * 3.14159265 / 96000.0));
            const float burst = (i % 24000) < 600 ? 3.0f : 1.0f;
            for (int ch = 0; ch < 2; ++ch)
                a->buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * swell * burst);
        }
        return a;
    }();
    return asset;
}

/** A voice-like tone (a swelling low sine) over light noise, the right side a little
    quieter, written as a stereo WAV in the temporary folder and deleted with the object. */
struct VoiceFile
{
    VoiceFile (double rate, int seconds, int bits, double toneHz)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, bits, {}, 0));
        juce::AudioBuffer<float> block (2, (int) (rate / 10.0));
        juce::Random random (7);
        for (int b = 0; b < seconds * 10; ++b)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto t = (double) (b * block.getNumSamples() + i) / rate;
                const auto voice = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * t)
                                            * (0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t)));
                block.setSample (0, i, voice + 0.05f * (random.nextFloat() - 0.5f));
                block.setSample (1, i, 0.8f * voice + 0.05f * (random.nextFloat() - 0.5f));
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }

    ~VoiceFile() { file.deleteFile(); }

    const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("velmora_bench_voice", ".wav");
};

} // namespace bench
