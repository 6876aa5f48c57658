#pragma once

#include "support/MediaFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk::test
{

/** Italian speech from espeak-ng (a test tool) in one of its voices ("it", "it+f2"...; "it+m3"
    and "it+f3" speak at about 103 and 206 Hz) at wordsPerMinute: 22050 Hz mono, normalised to
    a peak of 1. Empty with an error when the synthesiser cannot run. */
juce::AudioBuffer<float> speak (const juce::String& text, juce::String& error, const juce::String& voice = "it",
                                int wordsPerMinute = 150);

/** The sample rate of speak()'s audio. */
inline constexpr double speechRate = 22050.0;

/** Channel 0 of `in` resampled from fromRate to toRate (Lagrange, a few samples short). */
std::vector<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate);

/** Speech said by espeak-ng at rate, scaled by gainDb, with `silence` seconds of silence
    before and after it, as a signal for writeAudioFile and its length in samples. Fails the
    current test (length 0) when the synthesiser cannot run. */
struct SaidSignal
{
    Signal signal;
    juce::int64 length = 0;
};
SaidSignal saidSignal (const juce::String& text, const juce::String& voice, double rate, double silence, float gainDb);

} // namespace vesk::test
