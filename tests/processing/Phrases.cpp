/*
 * Builds a mono test scene from text. Each phrase is spoken, resampled to 48 kHz and scaled by its
 * gain; the pieces are then laid out between equal gaps, with the extent of each one's sound
 * noted. Speaking comes first because the buffer's length depends on the phrases' lengths.
 */
#include "Phrases.h"

#include "support/Speech.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test
{

const char* const sentences[4] = {
    "Buongiorno, come stai oggi?",
    "Molto bene, grazie mille per avermelo chiesto.",
    "Ho lasciato le chiavi sul tavolo della cucina.",
    "Allora torniamo subito a prenderle insieme.",
};

Phrases sayPhrases (const std::vector<Phrase>& phrases, double silence)
{
    std::vector<std::vector<float>> said;
    for (auto& phrase : phrases)
    {
        juce::String error;
        const auto audio = speak (phrase.text, error, phrase.voice);
        if (audio.getNumSamples() == 0)
        {
            // ADD_FAILURE, because the ASSERT macros cannot leave a function that returns a value.
            ADD_FAILURE() << error;
            return {};
        }
        auto samples = resample (audio, speechRate, Phrases::rate);
        for (auto& s : samples)
            s *= juce::Decibels::decibelsToGain (phrase.gainDb);
        said.push_back (std::move (samples));
    }

    const auto gap = (juce::int64) std::llround (silence * Phrases::rate);
    // One gap leads and one follows each phrase: two phrases of 1 s with 0.5 s of silence make 3.5
    // s.
    juce::int64 length = gap;
    for (auto& samples : said)
        length += (juce::int64) samples.size() + gap;

    Phrases scene;
    scene.audio.setSize (1, (int) length);
    scene.audio.clear();
    juce::int64 at = gap;
    for (auto& samples : said)
    {
        float peak = 0.0f;
        for (auto s : samples)
            peak = std::max (peak, std::abs (s));
        juce::int64 first = -1, last = -1;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // 0.01 is -40 dB, taken from the phrase's own peak so that its gain does not move the
            // bounds.
            if (std::abs (samples[i]) > 0.01f * peak)
            {
                first = first < 0 ? (juce::int64) i : first;
                last = (juce::int64) i;
            }
        }
        scene.audio.copyFrom (0, (int) at, samples.data(), (int) samples.size());
        scene.sound.emplace_back (at + first, at + last);
        at += (juce::int64) samples.size() + gap;
    }
    return scene;
}

} // namespace vesk::test
