#include "GuideFixtures.h"

#include "model/AssetLoader.h"
#include "model/TrackRole.h"
#include "support/MediaFiles.h"
#include "support/RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test
{

juce::int64 addSpeech (juce::AudioBuffer<float>& buffer, juce::int64 start, double seconds, int seed, float level)
{
    juce::Random random (seed);
    const auto end = start + (juce::int64) (seconds * alignRate);
    auto position = start, lastEnd = start;
    float smooth = 0.0f;

    while (true)
    {
        const int syllables = 2 + random.nextInt (3);
        for (int s = 0; s < syllables; ++s)
        {
            const auto length = (juce::int64) ((0.09 + 0.13 * random.nextDouble()) * alignRate);
            if (position + length > end || position + length > buffer.getNumSamples())
                return lastEnd;

            const auto peak = level * (0.5f + 0.5f * random.nextFloat());
            for (juce::int64 i = 0; i < length; ++i)
            {
                smooth += 0.35f * (2.0f * random.nextFloat() - 1.0f - smooth);
                const auto swell = (float) std::sin (juce::MathConstants<double>::pi * (double) i / (double) length);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.addSample (ch, (int) (position + i), peak * swell * swell * 1.8f * smooth);
            }
            lastEnd = position + length;
            position = lastEnd + (juce::int64) ((0.015 + 0.03 * random.nextDouble()) * alignRate);
        }
        position += (juce::int64) ((0.08 + 0.22 * random.nextDouble()) * alignRate);
    }
}

juce::AudioBuffer<float> takeOf (const juce::AudioBuffer<float>& source, juce::int64 from, juce::int64 length,
                                 float gain, int noiseSeed)
{
    juce::AudioBuffer<float> take (1, (int) length);
    juce::Random random (noiseSeed);
    for (int i = 0; i < (int) length; ++i)
    {
        const auto at = from + i;
        const auto x = at >= 0 && at < source.getNumSamples() ? source.getSample (0, (int) at) : 0.0f;
        take.setSample (0, i, gain * x + 0.001f * (2.0f * random.nextFloat() - 1.0f));
    }
    return take;
}

juce::AudioBuffer<float> noisePhrases (juce::int64 length, const std::vector<std::pair<double, double>>& phrases)
{
    juce::AudioBuffer<float> audio (1, (int) length);
    audio.clear();
    juce::Random random (1234);
    for (auto [a, b] : phrases)
        for (auto j = (int) (a * alignRate); j < (int) (b * alignRate); ++j)
            audio.setSample (0, j, (random.nextFloat() - 0.5f) * 0.8f);
    return audio;
}

GuideSession::GuideSession() : p (*fixture.project), folder (scratchFolder())
{
    p.setTrackRole (p.session.tracks[0].id, roleGuide);
    p.session.tracks[1].live->trackType = roleDialogue;
}

std::shared_ptr<Asset> GuideSession::writeAsset (const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    const auto file = folder.getChildFile (name + ".wav");
    const auto signal = [&audio] (int ch, juce::int64 i)
    {
        return audio.getSample (std::min (ch, audio.getNumChannels() - 1), (int) i);
    };
    if (! writeAudioFile (file, alignRate, audio.getNumChannels(), audio.getNumSamples(), signal, 32))
        return nullptr;

    juce::String error;
    auto asset = loadAsset (fixture.formats, file, alignRate, error, {});
    EXPECT_NE (asset, nullptr) << error;
    return asset;
}

juce::int64 GuideSession::addClip (int trackIndex, std::shared_ptr<Asset> asset, juce::int64 start)
{
    const auto id = p.nextClipId++;
    const auto length = asset != nullptr ? asset->getLength() : 0;
    track (trackIndex).clips.push_back (makeClip (id, std::move (asset), start, length));
    return id;
}

juce::AudioBuffer<float> renderTrack (const Session& session, int trackIndex, juce::int64 from, int length)
{
    Session alone = session;
    alone.tracks = { session.tracks[(size_t) trackIndex] };
    const auto stereo = renderClone (alone, from, length);

    juce::AudioBuffer<float> mono (1, length);
    for (int i = 0; i < length; ++i)
        mono.setSample (0, i, 0.5f * (stereo.getSample (0, i) + stereo.getSample (1, i)));
    return mono;
}

int sampleLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int maxLag)
{
    const int n = std::min (a.getNumSamples(), b.getNumSamples());
    const auto* x = a.getReadPointer (0);
    const auto* y = b.getReadPointer (0);

    int best = 0;
    double bestScore = -1.0e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (int i = std::max (0, lag); i < std::min (n, n + lag); ++i)
            score += (double) x[i] * (double) y[i - lag];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

std::pair<juce::int64, juce::int64> soundSpan (const juce::AudioBuffer<float>& audio)
{
    constexpr int window = 240, hop = 48;
    std::vector<double> rms;
    for (int pos = 0; pos + window <= audio.getNumSamples(); pos += hop)
        rms.push_back (audio.getRMSLevel (0, pos, window));

    const auto loudest = rms.empty() ? 0.0 : *std::max_element (rms.begin(), rms.end());
    juce::int64 first = -1, last = -1;
    for (size_t k = 0; k < rms.size(); ++k)
        if (rms[k] > 0.1 * loudest)
        {
            if (first < 0)
                first = (juce::int64) k * hop;
            last = (juce::int64) k * hop + window;
        }
    return { first, last };
}

} // namespace vesk::test
