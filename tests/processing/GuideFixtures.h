#pragma once

#include "support/SessionFixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

namespace vesk::test
{

constexpr double alignRate = 48000.0;

inline juce::int64 ms (double milliseconds) { return (juce::int64) std::llround (milliseconds * alignRate / 1000.0); }

/** Adds speech-like sound at `start` for about `seconds`: words of two to four syllables
    (low-passed noise under a raised-sine swell of 90 to 220 ms, short dips between them)
    with pauses of 80 to 300 ms between words. seed picks the words; level is the loudest
    syllable's peak. Returns where the last syllable ends. */
juce::int64 addSpeech (juce::AudioBuffer<float>& buffer, juce::int64 start, double seconds, int seed, float level = 0.5f);

/** A take made from [from, from + length) of source: gain times the source plus noise 60 dB
    under full scale. */
juce::AudioBuffer<float> takeOf (const juce::AudioBuffer<float>& source, juce::int64 from, juce::int64 length,
                                 float gain = 0.7f, int noiseSeed = 99);

/** The noise phrases of the self-test: silence with each (begin, end) in seconds filled
    with (r - 0.5) x 0.8, r running on through the phrases from one juce::Random seeded 1234. */
juce::AudioBuffer<float> noisePhrases (juce::int64 length, const std::vector<std::pair<double, double>>& phrases);

/** A project at 48 kHz whose first track is the guide (role 4, its strip's preset) and
    whose second is a dialogue track (role 1 alone, so that its strip stays flat and a
    render shows the clip as it is). Files are written as 32-bit float WAVs into the test's
    folder and loaded with the project's loader. */
struct GuideSession
{
    GuideSession();

    std::shared_ptr<Asset> writeAsset (const juce::String& name, const juce::AudioBuffer<float>& audio);
    juce::int64 addClip (int trackIndex, std::shared_ptr<Asset> asset, juce::int64 start);
    Track& track (int index) { return p.session.tracks[(size_t) index]; }

    PublishingProject fixture;
    Project& p;
    juce::File folder;
};

/** The render of one track of the session alone over [from, from + length), channels mixed. */
juce::AudioBuffer<float> renderTrack (const Session& session, int trackIndex, juce::int64 from, int length);

/** The lag in samples, within +-maxLag, at which b best matches a sample by sample
    (b[i - lag] against a[i]): positive when b's content comes later than a's. */
int sampleLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int maxLag);

/** Where the sound of a buffer starts and ends: the first and the last 5 ms window (hop
    1 ms) whose RMS is above a tenth of the loudest window's; end is that window's end. */
std::pair<juce::int64, juce::int64> soundSpan (const juce::AudioBuffer<float>& audio);

} // namespace vesk::test
