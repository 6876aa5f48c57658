#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace vesk::test
{

/** One phrase said by espeak-ng: its voice ("it+m3", "it+f3"), its text and its gain. */
struct Phrase
{
    juce::String voice;
    juce::String text;
    float gainDb = 0.0f;
};

/** Phrases said one after the other at 48 kHz, mono, with `silence` seconds of digital
    silence before, between and after them. */
struct Phrases
{
    static constexpr double rate = 48000.0;

    juce::AudioBuffer<float> audio;
    /** Where each phrase's sound lies: its first and last sample above -40 dB of its peak. */
    std::vector<std::pair<juce::int64, juce::int64>> sound;
};

/** Fails the current test (and returns an empty scene) when espeak-ng cannot run. */
Phrases sayPhrases (const std::vector<Phrase>& phrases, double silence);

/** Four different sentences, for scenes of several phrases. */
extern const char* const sentences[4];

} // namespace vesk::test
