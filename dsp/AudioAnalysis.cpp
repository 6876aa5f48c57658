/*
 * Measures a region of an audio buffer in one pass per call, keeping no state between calls.
 * levelEnvelope turns the region into one dB value a window through windowLevel; findPhrases,
 * detectAttacks and activityRatio then work on that list alone, and the first two turn window
 * indices back into samples by multiplying by the window length. measureBufferLoudness instead
 * feeds the samples to a fresh Loudness::Meter and uses windowLevel only to choose chunks.
 */
#include "dsp/AudioAnalysis.h"

#include "dsp/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
constexpr float silenceDb = -120.0f;
// Shared by two tests that differ at the edge: measureBufferLoudness keeps a chunk at exactly this
// level, activityRatio does not count it.
constexpr float activeDb = -45.0f;

// The loudest channel's RMS over [pos, pos + n) of the region in dB, at least -120. Only
// the part that lies inside the buffer holds samples; the mean is still taken over n.
float windowLevel (const juce::AudioBuffer<float>& buffer, juce::int64 pos, juce::int64 n)
{
    const auto from = std::max ((juce::int64) 0, pos);
    const auto to = std::min ((juce::int64) buffer.getNumSamples(), pos + n);

    double loudest = 0.0;
    if (! buffer.hasBeenCleared() && to > from)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            double sum = 0.0;
            for (auto i = from; i < to; ++i)
                sum += (double) data[i] * (double) data[i];
            // Dividing by n rather than to - from makes the missing samples count as zeros: a
            // steady 0.5 filling half the window reads about -9 dB, not -6.
            loudest = std::max (loudest, std::sqrt (sum / (double) n));
        }
    }

    // Zero is handled apart because its logarithm is minus infinity.
    return loudest > 0.0 ? (float) std::max ((double) silenceDb, 20.0 * std::log10 (loudest)) : silenceDb;
}

// 400 ms chunks for loudness and activity.
int chunkLength (double sampleRate) { return std::max (64, (int) (sampleRate * 0.4)); }
} // namespace

std::vector<float> levelEnvelope (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                                  int window)
{
    std::vector<float> levels;
    if (length <= 0 || window <= 0)
        return levels;

    // Rounded up for the short last window: 1000 samples in windows of 240 give 5 levels, the last
    // over 40 samples.
    levels.reserve ((size_t) ((length + window - 1) / window));

    for (juce::int64 pos = 0; pos < length; pos += window)
        levels.push_back (windowLevel (buffer, start + pos, std::min ((juce::int64) window, length - pos)));

    return levels;
}

std::vector<std::pair<juce::int64, juce::int64>> findPhrases (const juce::AudioBuffer<float>& buffer,
                                                                juce::int64 start, juce::int64 length,
                                                                double sampleRate, float thresholdDb,
                                                                double minSilenceSeconds, double padSeconds)
{
    std::vector<std::pair<juce::int64, juce::int64>> phrases;
    if (length <= 0 || sampleRate <= 0.0)
        return phrases;

    const int window = std::max (32, (int) (sampleRate * 0.005));
    const auto levels = levelEnvelope (buffer, start, length, window);
    // The pause in whole windows, rounded up: at 48 kHz a window is 240 samples, so 0.5 s is 100
    // windows. At least 1, since a pause of 0 windows would mean nothing to the test below.
    const auto pause = (juce::int64) std::max (1.0, std::ceil (sampleRate * std::max (0.0, minSilenceSeconds) / window));
    const auto pad = (juce::int64) std::llround (sampleRate * std::max (0.0, padSeconds));

    std::vector<std::pair<juce::int64, juce::int64>> raw;
    juce::int64 first = -1, lastLoud = -1;

    for (juce::int64 i = 0; i < (juce::int64) levels.size(); ++i)
    {
        if (levels[(size_t) i] > thresholdDb)
        {
            lastLoud = i;
            if (first < 0)
                first = i;
        }
        else if (first >= 0 && i - lastLoud >= pause)
        {
            // A dip shorter than the pause never gets here, so the stretch stays open across it.
            // The end is taken from the last loud window, not from i, which leaves the pause out.
            // It needs no limit to length, as a later window exists and lastLoud's is therefore a
            // full one.
            raw.emplace_back (first * window, (lastLoud + 1) * window);
            first = -1;
        }
    }

    // A stretch still open when the levels run out. Its last loud window may be the short one,
    // hence the limit to length.
    if (first >= 0)
        raw.emplace_back (first * window, std::min ((lastLoud + 1) * window, length));

    for (auto [begin, end] : raw)
    {
        begin = std::max ((juce::int64) 0, begin - pad);
        end = std::min (end + pad, length);

        // raw is ascending and every pair gets the same padding, so only the last phrase can meet
        // the new one. With a pad of 2400, stretches ending at 12000 and beginning at 16000 become
        // 14400 and 13600 and are joined.
        if (! phrases.empty() && phrases.back().second >= begin)
            phrases.back().second = std::max (phrases.back().second, end);
        else
            phrases.emplace_back (begin, end);
    }

    return phrases;
}

std::vector<juce::int64> detectAttacks (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                                        double sampleRate, double sensitivity, double minSpacingSeconds)
{
    std::vector<juce::int64> attacks;
    if (length <= 0 || sampleRate <= 0.0)
        return attacks;

    const int window = std::max (16, (int) (sampleRate * 0.0025));
    const auto levels = levelEnvelope (buffer, start, length, window);
    const auto spacing = (juce::int64) std::max (1.0, std::ceil (sampleRate * std::max (0.0, minSpacingSeconds) / window));
    // The rise needed in dB: 18 at sensitivity 0, 11 at 0.5, 4 at 1.
    const auto rise = (float) (18.0 - 14.0 * juce::jlimit (0.0, 1.0, sensitivity));

    const auto n = (juce::int64) levels.size();
    const auto level = [&levels] (juce::int64 i) { return levels[(size_t) i]; };
    // Far enough back that the spacing test does not hold up the first attack and the walk back
    // below is not stopped by it.
    juce::int64 last = -1000000;

    // Starts at 10 because the background reads back to window i - 10.
    for (juce::int64 i = 10; i < n; ++i)
    {
        if (level (i) < -50.0f || i - last < spacing)
            continue;

        auto background = silenceDb;
        // The two windows just before i are left out, so that an attack spread over a few windows
        // is not measured against its own beginning.
        for (auto j = i - 10; j <= i - 3; ++j)
            background = std::max (background, level (j));
        // Without this floor, faint noise after digital silence would count as a huge rise. A
        // window that passed the -50 dB test still stands 20 dB above the floor, enough even at
        // sensitivity 0.
        background = std::max (background, -70.0f);

        if (level (i) - background < rise)
            continue;

        // Back to where the rise began, but not into the previous attack.
        auto k = i;
        // Steps back while the window before is within 6 dB of the level found. If window 20 reads
        // -11 dB, 19 and 18 read -13 and -14, and 17 reads -30, k stops at 18 and the attack is
        // placed at the start of window 17.
        while (k > last + 1 && k > 0 && level (k - 1) > level (i) - 6.0f)
            --k;

        attacks.push_back (std::max ((juce::int64) 0, k - 1) * window);
        // The window that triggered, not the earlier position stored, so spacing is counted from
        // the detection.
        last = i;
    }

    return attacks;
}

double measureBufferLoudness (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                              double sampleRate, bool speechOnly)
{
    if (length <= 0 || sampleRate <= 0.0 || buffer.getNumChannels() < 1)
        return -100.0;

    Loudness::Meter meter;
    meter.prepare (sampleRate);

    const auto chunk = (juce::int64) chunkLength (sampleRate);
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);

    // Only the part of the region inside the buffer is fed; a cleared buffer holds zeros.
    const auto from = std::max ((juce::int64) 0, start);
    const auto to = std::min ((juce::int64) buffer.getNumSamples(), start + length);

    for (auto pos = from; pos < to; pos += chunk)
    {
        const auto n = std::min (chunk, to - pos);
        // Positions here are the buffer's own, not the region's. A skipped chunk is not replaced
        // by silence: the meter gets the kept chunks back to back.
        if (speechOnly && windowLevel (buffer, pos, n) < activeDb)
            continue;

        meter.process (left + pos, right + pos, (int) n);
    }

    return (double) meter.integrated.load();
}

double activityRatio (const juce::AudioBuffer<float>& buffer, juce::int64 start, juce::int64 length,
                      double sampleRate)
{
    if (length <= 0 || sampleRate <= 0.0)
        return 0.0;

    const auto levels = levelEnvelope (buffer, start, length, chunkLength (sampleRate));
    const auto active = std::count_if (levels.begin(), levels.end(), [] (float l) { return l > activeDb; });
    // The size is at least 1, as length is positive here. A short last window weighs as much as a
    // full one.
    return 100.0 * (double) active / (double) levels.size();
}

} // namespace vesk
