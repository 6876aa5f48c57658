#include "GuideFixtures.h"

#include "processing/GuideMatch.h"

#include <gtest/gtest.h>

using namespace vesk;
using test::ms;

namespace
{
std::vector<float> bumpAt (int size, int at)
{
    std::vector<float> v ((size_t) size, 0.0f);
    for (int k = -3; k <= 3; ++k)
        v[(size_t) (at + k)] = 4.0f - (float) std::abs (k);
    return v;
}
} // namespace

TEST (GuideMatch, SpanMatchFindsTheShapeWhateverTheLevel)
{
    // b's bump at 40 lines up with a's at 50: lag +10, a perfect score, at any level of a.
    auto a = bumpAt (100, 50);
    for (auto& v : a)
        v = 3.0f * v - 20.0f;
    const auto found = matchSpan (a, bumpAt (100, 40), 30, 50, -20, 20, 10, -20.0f);
    EXPECT_TRUE (found.found);
    EXPECT_EQ (found.lag, 10);
    EXPECT_NEAR (found.best, 1.0, 1e-6);
    EXPECT_EQ (found.second, 0.0);

    // Two equally good places: the smaller lag wins and the other is the second peak.
    auto twice = bumpAt (100, 30);
    for (int k = -3; k <= 3; ++k)
        twice[(size_t) (70 + k)] = 4.0f - (float) std::abs (k);
    const auto tie = matchSpan (twice, bumpAt (100, 50), 40, 60, -30, 30, 10, 0.0f);
    EXPECT_EQ (tie.lag, -20);
    EXPECT_NEAR (tie.second, 1.0, 1e-6);

    // Lags that reach past a see the value given for outside it; a flat stretch of b
    // matches nothing.
    const auto edge = matchSpan (bumpAt (20, 4), bumpAt (100, 50), 40, 60, -60, -40, 5, 0.0f);
    EXPECT_EQ (edge.lag, -46);
    EXPECT_NEAR (edge.best, 1.0, 1e-6);
    EXPECT_FALSE (matchSpan (a, std::vector<float> (100, 1.0f), 0, 100, -5, 5, 2, 0.0f).found);
}

TEST (GuideMatch, ActiveSpanFindsTheSpeechAboveTheFloor)
{
    // Speech from 0.25 s over a floor 60 dB down.
    juce::AudioBuffer<float> audio (1, 60000);
    juce::Random random (3);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.001f * (2.0f * random.nextFloat() - 1.0f));
    juce::AudioBuffer<float> speech (1, 60000);
    speech.clear();
    const auto end = test::addSpeech (speech, 12000, 0.5, 5);
    audio.addFrom (0, 0, speech, 0, 0, 60000);

    const auto span = findActiveSpan (audio, test::alignRate, 30.0);
    ASSERT_TRUE (span.found);
    EXPECT_NEAR ((double) span.start, 12000.0, 960.0);
    EXPECT_NEAR ((double) span.end, (double) end, 960.0);

    // 100 dB or more below the peak counts every window that is not silent.
    const auto all = findActiveSpan (audio, test::alignRate, 100.0);
    EXPECT_EQ (all.start, 0);
    EXPECT_EQ (all.end, 60000);

    juce::AudioBuffer<float> quiet (1, 48000);
    quiet.clear();
    EXPECT_FALSE (findActiveSpan (quiet, test::alignRate, 30.0).found);
}

TEST (GuideMatch, MonoRenderMixesClipsAsTheyAreWithoutTheirStrips)
{
    auto stereo = std::make_shared<Asset>();
    stereo->buffer.setSize (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        stereo->buffer.setSample (0, i, 0.5f);
        stereo->buffer.setSample (1, i, 0.3f);
    }

    struct Case
    {
        const char* name;
        std::function<void (Clip&)> change;
        float expected;   // each sample the clip covers
    };
    const Case cases[] = {
        { "channels averaged", [] (Clip&) {}, 0.4f },
        { "gain -6 dB", [] (Clip& c) { c.gainDb = -6.0f; }, 0.4f * 0.5011872f },
        { "gain -79.5 dB is silent", [] (Clip& c) { c.gainDb = -79.5f; }, 0.0f },
        { "muted", [] (Clip& c) { c.muted = true; }, 0.0f },
        { "missing file", [] (Clip& c) { c.asset = std::make_shared<Asset> (*c.asset); c.asset->missing = true; }, 0.0f },
        { "no audio", [] (Clip& c) { c.asset = nullptr; }, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto clip = test::makeClip (1, stereo, 100, 600, 200);
        clip.fadeIn = 300;   // fades play no part
        c.change (clip);

        const auto out = renderClipsMono ({ &clip }, 50, 800);
        ASSERT_EQ (out.getNumChannels(), 1);
        ASSERT_EQ (out.getNumSamples(), 800);
        for (int i = 0; i < 800; ++i)
        {
            const bool covered = i >= 50 && i < 650;
            ASSERT_NEAR (out.getSample (0, i), covered ? c.expected : 0.0f, 1e-6f) << "sample " << i;
        }
    }

    // Two clips add; samples past the asset's end are left out.
    auto late = test::makeClip (2, stereo, 0, 900, 500);
    auto early = test::makeClip (3, stereo, 0, 100);
    const auto both = renderClipsMono ({ &late, &early }, 0, 1000);
    EXPECT_NEAR (both.getSample (0, 99), 0.8f, 1e-6f);
    EXPECT_NEAR (both.getSample (0, 100), 0.4f, 1e-6f);
    EXPECT_NEAR (both.getSample (0, 499), 0.4f, 1e-6f);
    EXPECT_EQ (both.getSample (0, 500), 0.0f);

    EXPECT_EQ (renderClipsMono ({}, 0, 0).getNumSamples(), 1);
}
