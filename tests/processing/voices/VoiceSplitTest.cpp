#include "../Phrases.h"

#include "processing/voices/VoiceSplit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::voices;
using test::Phrase;

namespace
{
constexpr double rate = 48000.0;

juce::int64 seconds (double s) { return (juce::int64) std::llround (s * rate); }

// A voice of a fixed pitch: harmonics of equal weight up to 3 kHz, in syllables of 200 ms
// with 40 ms dips, from `from` for `length` seconds.
void addPulseVoice (juce::AudioBuffer<float>& audio, double from, double length, double pitch, float level = 0.2f)
{
    const int harmonics = (int) (3000.0 / pitch);
    const auto start = seconds (from), end = seconds (from + length);
    for (auto i = start; i < end; ++i)
    {
        const double t = (double) (i - start) / rate;
        const double inSyllable = std::fmod (t, 0.24);
        const float envelope = inSyllable < 0.2 ? (float) std::sin (juce::MathConstants<double>::pi * inSyllable / 0.2) : 0.0f;
        double sum = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            sum += std::cos (juce::MathConstants<double>::twoPi * h * pitch * t);
        audio.addSample (0, (int) i, level * envelope * (float) (sum / harmonics));
    }
}

void addNoise (juce::AudioBuffer<float>& audio, double from, double length, float level)
{
    juce::Random random (3);
    for (auto i = seconds (from); i < seconds (from + length); ++i)
        audio.addSample (0, (int) i, level * (2.0f * random.nextFloat() - 1.0f));
}

juce::AudioBuffer<float> silence (double length)
{
    juce::AudioBuffer<float> audio (1, (int) seconds (length));
    audio.clear();
    return audio;
}

// The segments follow each other from 0 to the end without gaps and alternate in gender.
void expectTiling (const std::vector<Segment>& segments, juce::int64 length, const std::string& where)
{
    ASSERT_FALSE (segments.empty()) << where;
    juce::int64 at = 0;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        EXPECT_EQ (segments[i].start, at) << where << ", segment " << i;
        EXPECT_GT (segments[i].length, 0) << where << ", segment " << i;
        if (i > 0)
            EXPECT_NE (segments[i].female, segments[i - 1].female) << where << ", segment " << i;
        at = segments[i].start + segments[i].length;
    }
    EXPECT_EQ (at, length) << where;
}
} // namespace

TEST (VoiceSplit, TooLittleOrNoSoundGivesNoSegment)
{
    const Params params;
    auto shortVoice = silence (0.24);
    addPulseVoice (shortVoice, 0.0, 0.24, 110.0);
    EXPECT_TRUE (split (shortVoice, 0, shortVoice.getNumSamples(), rate, params).empty());

    const auto quiet = silence (3.0);
    EXPECT_TRUE (split (quiet, 0, quiet.getNumSamples(), rate, params).empty());

    // Nothing to read: an empty buffer, a start past the end, no count.
    auto voice = silence (2.0);
    addPulseVoice (voice, 0.2, 1.5, 110.0);
    EXPECT_TRUE (split (juce::AudioBuffer<float>(), 0, 1000, rate, params).empty());
    EXPECT_TRUE (split (voice, voice.getNumSamples(), 1000, rate, params).empty());
    EXPECT_TRUE (split (voice, 0, 0, rate, params).empty());
    EXPECT_EQ (split (voice, 0, voice.getNumSamples(), rate, params).size(), 1u);
}

TEST (VoiceSplit, AlternatingSpeakersAreCutInTheSilencesBetweenThem)
{
    std::vector<Phrase> phrases;
    for (int i = 0; i < 4; ++i)
        phrases.push_back ({ i % 2 == 0 ? "it+m3" : "it+f3", test::sentences[i] });
    const auto scene = test::sayPhrases (phrases, 0.4);
    ASSERT_GT (scene.audio.getNumSamples(), 0);

    const auto segments = split (scene.audio, 0, scene.audio.getNumSamples(), rate, Params());
    expectTiling (segments, scene.audio.getNumSamples(), "four phrases");
    ASSERT_EQ (segments.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (segments[i].female, i % 2 == 1) << i;
        EXPECT_FALSE (segments[i].uncertain) << i;
        const double expectedPitch = i % 2 == 0 ? 103.0 : 206.0;
        EXPECT_NEAR (segments[i].pitchHz, expectedPitch, 0.15 * expectedPitch) << i;
        if (i > 0)
        {
            EXPECT_GT (segments[i].start, scene.sound[i - 1].second) << "cut " << i << " inside phrase " << i - 1;
            EXPECT_LT (segments[i].start, scene.sound[i].first) << "cut " << i << " inside phrase " << i;
        }
    }
    EXPECT_TRUE (hasBothGenders (segments));

    // The same from a stereo buffer read from an offset: positions count from the start read.
    const auto lead = seconds (0.7);
    juce::AudioBuffer<float> stereo (2, scene.audio.getNumSamples() + (int) lead);
    stereo.clear();
    addPulseVoice (stereo, 0.0, 0.6, 220.0);
    for (int ch = 0; ch < 2; ++ch)
        stereo.copyFrom (ch, (int) lead, scene.audio, 0, 0, scene.audio.getNumSamples());
    const auto offset = split (stereo, lead, scene.audio.getNumSamples() + 1000, rate, Params());
    ASSERT_EQ (offset.size(), segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
    {
        EXPECT_EQ (offset[i].start, segments[i].start) << i;
        EXPECT_EQ (offset[i].female, segments[i].female) << i;
    }
}

TEST (VoiceSplit, OneVoiceStaysOneSegment)
{
    // Two phrases of one man; a woman's voice with a burst of noise or a low blip after it,
    // or noise before it; noise alone.
    const auto man = test::sayPhrases ({ { "it+m3", test::sentences[0] }, { "it+m3", test::sentences[2] } }, 0.4);
    ASSERT_GT (man.audio.getNumSamples(), 0);
    auto womanAndNoise = silence (3.0);
    addPulseVoice (womanAndNoise, 0.2, 1.5, 210.0);
    addNoise (womanAndNoise, 2.1, 0.5, 0.2f);
    auto noise = silence (2.0);
    addNoise (noise, 0.3, 1.2, 0.2f);
    auto noiseAndWoman = silence (3.0);
    addNoise (noiseAndWoman, 0.2, 0.5, 0.2f);
    addPulseVoice (noiseAndWoman, 1.1, 1.5, 210.0);
    auto womanAndBlip = silence (2.5);   // a low blip too short to show a pitch of its own
    addPulseVoice (womanAndBlip, 0.2, 1.5, 210.0);
    addPulseVoice (womanAndBlip, 2.0, 0.06, 100.0, 0.5f);

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& audio;
        bool female, uncertain;
        double pitch;
    };
    for (const auto& c : { Case { "man", man.audio, false, false, 103.0 }, Case { "woman and noise", womanAndNoise, true, false, 210.0 },
                           Case { "woman and a blip", womanAndBlip, true, false, 210.0 },
                           Case { "noise before a woman", noiseAndWoman, true, false, 210.0 },
                           Case { "noise alone", noise, false, true, 0.0 } })
    {
        const auto segments = split (c.audio, 0, c.audio.getNumSamples(), rate, Params());
        expectTiling (segments, c.audio.getNumSamples(), c.name);
        ASSERT_EQ (segments.size(), 1u) << c.name;
        EXPECT_EQ (segments[0].female, c.female) << c.name;
        EXPECT_EQ (segments[0].uncertain, c.uncertain) << c.name;
        EXPECT_NEAR (segments[0].pitchHz, c.pitch, 0.15 * c.pitch) << c.name;
        EXPECT_FALSE (hasBothGenders (segments)) << c.name;
    }
}

TEST (VoiceSplit, TheBoundaryFollowsTheTwoPitchGroups)
{
    // 165 Hz sits on the fixed boundary; beside a 100 Hz voice the boundary moves down to
    // 140 Hz and 165 Hz is clearly the higher voice.
    auto pair = silence (4.4);
    addPulseVoice (pair, 0.2, 1.8, 100.0);
    addPulseVoice (pair, 2.4, 1.8, 165.0);
    const auto segments = split (pair, 0, pair.getNumSamples(), rate, Params());
    expectTiling (segments, pair.getNumSamples(), "100 and 165 Hz");
    ASSERT_EQ (segments.size(), 2u);
    EXPECT_FALSE (segments[0].female);
    EXPECT_TRUE (segments[1].female);
    EXPECT_FALSE (segments[0].uncertain);
    EXPECT_FALSE (segments[1].uncertain);
    EXPECT_NEAR (segments[0].pitchHz, 100.0, 2.0);
    EXPECT_NEAR (segments[1].pitchHz, 165.0, 3.3);
    EXPECT_GT (segments[1].start, seconds (2.0));
    EXPECT_LT (segments[1].start, seconds (2.4));

    // Alone, 165 Hz lies within the margin of the fixed boundary.
    auto alone = silence (2.2);
    addPulseVoice (alone, 0.2, 1.8, 165.0);
    const auto single = split (alone, 0, alone.getNumSamples(), rate, Params());
    ASSERT_EQ (single.size(), 1u);
    EXPECT_TRUE (single[0].uncertain);
}

TEST (VoiceSplit, FewPitchedFramesLeaveTheVoiceUncertain)
{
    // A 0.2 s syllable holds about ten pitched 20 ms frames, one of a second about fifty.
    for (double length : { 0.2, 1.0 })
    {
        auto audio = silence (1.5);
        addPulseVoice (audio, 0.3, length, 220.0);
        const auto segments = split (audio, 0, audio.getNumSamples(), rate, Params());
        ASSERT_EQ (segments.size(), 1u) << length;
        EXPECT_TRUE (segments[0].female) << length;
        EXPECT_EQ (segments[0].uncertain, length < 0.5) << length;
    }
}
