/*
 * Finds where dialogue sounds and turns that into a gain curve for lowering the background.
 * speechActivity measures clips into a shared row of window levels through raiseLevels, then joins
 * the loud windows into stretches. duckingCurve takes such stretches in time order, merges those
 * whose ramps would meet and emits up to four points for each.
 */
#include "model/Ducking.h"

#include "model/TrackRole.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
float clipGain (float gainDb)
{
    // The negated comparison also turns a NaN gain into silence.
    if (gainDb <= -79.5f || ! (gainDb > -100.0f))
        return 0.0f;
    return std::pow (10.0f, gainDb / 20.0f);
}

// The level of each window of the timeline: the loudest of the dialogue clips that sound in it.
void raiseLevels (const Clip& clip, juce::int64 window, std::vector<float>& levels)
{
    const auto& buffer = clip.asset->buffer;
    const int channels = buffer.getNumChannels();
    const auto available = (juce::int64) buffer.getNumSamples();
    const float gain = clipGain (clip.gainDb);

    // Windows are counted from the clip's start, and each goes whole to the timeline slot its
    // first sample falls in: with a window of 480, a clip starting at 700 puts samples 700 to 1179
    // in slot 1.
    for (auto h = clip.start; h < clip.end(); h += window)
    {
        const auto n = std::min (window, clip.end() - h);
        const auto source = clip.offset + h - clip.start;
        if (h < 0 || source < 0 || available < source + n)
            continue;

        double sum = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* samples = buffer.getReadPointer (ch, (int) source);
            for (juce::int64 i = 0; i < n; ++i)
                sum += (double) samples[i] * samples[i];
        }
        // RMS over all channels together, so sound in one channel of two reads about 3 dB lower;
        // the floor of 1 avoids dividing by zero without channels.
        const auto level = (float) std::sqrt (sum / (double) std::max<juce::int64> (1, channels * n)) * gain;
        auto& slot = levels[(size_t) (h / window)];
        slot = std::max (slot, level);
    }
}
} // namespace

std::vector<SpeechStretch> speechActivity (const std::vector<Track>& tracks, double sampleRate,
                                           const DuckingParams& params)
{
    const auto window = std::max<juce::int64> (1, std::lround (sampleRate * 0.01));

    // Muted and non-dialogue clips count too, so any slot raiseLevels writes lies inside the
    // vector.
    juce::int64 end = 0;
    for (auto& track : tracks)
        for (auto& clip : track.clips)
            end = std::max (end, clip.end());

    std::vector<float> levels ((size_t) (end / window + 2), 0.0f);
    for (auto& track : tracks)
    {
        if (track.live->trackType.load() != roleDialogue || track.live->mute.load())
            continue;
        for (auto& clip : track.clips)
            if (clip.asset != nullptr && ! clip.asset->missing && ! clip.muted)
                raiseLevels (clip, window, levels);
    }

    const float threshold = params.threshold > -100.0 ? (float) std::pow (10.0, params.threshold / 20.0) : 0.0f;
    const auto hold = (juce::int64) std::ceil (params.gap / 0.01);

    std::vector<SpeechStretch> stretches;
    bool open = false;
    juce::int64 first = 0, last = 0;
    for (juce::int64 i = 0; i < (juce::int64) levels.size(); ++i)
    {
        if (levels[(size_t) i] > threshold)
        {
            if (! open)
                first = i;
            open = true;
            last = i;
        }
        else if (open && i - last > hold)
        {
            // With a hold of 30 and the last loud window 10, silent windows 11 to 40 keep the
            // stretch open and a silent 41 closes it. It ends after window 10, leaving the pause
            // out.
            stretches.emplace_back (first * window, (last + 1) * window);
            open = false;
        }
    }
    if (open)
        stretches.emplace_back (first * window, (last + 1) * window);
    return stretches;
}

std::vector<DuckingPoint> duckingCurve (const std::vector<SpeechStretch>& stretches, double sampleRate,
                                        const DuckingParams& params)
{
    if (stretches.empty())
        return {};

    const auto lead = std::llround (sampleRate * params.lead);
    const auto attack = std::llround (sampleRate * params.attack);
    const auto release = std::llround (sampleRate * params.release);
    const auto depth = (float) std::abs (params.depth);

    std::vector<SpeechStretch> merged;
    for (auto& s : stretches)
    {
        // At 48000 Hz with the default parameters, stretches up to 40800 samples apart merge (two
        // leads of 4800, attack 7200, release 24000).
        if (! merged.empty() && s.first - lead - attack <= merged.back().second + lead + release)
            merged.back().second = std::max (merged.back().second, s.second);
        else
            merged.push_back (s);
    }

    std::vector<DuckingPoint> points;
    const auto keep = [&points] (juce::int64 time, float value)
    {
        if (points.empty() || time > points.back().time)
            points.push_back ({ time, value });
    };
    for (auto& [s, e] : merged)
    {
        keep (std::max<juce::int64> (0, s - lead - attack), 0.0f);
        // The floor of 1 keeps this point after the one at 0 when speech starts at the very
        // beginning; keep would otherwise drop it.
        keep (std::max<juce::int64> (1, s - lead), -depth);
        keep (e + lead, -depth);
        keep (e + lead + release, 0.0f);
    }
    return points;
}

} // namespace vesk
