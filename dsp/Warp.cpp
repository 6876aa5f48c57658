/*
 * Warps a clip in time so that anchored source samples move to their target positions. buildMap
 * turns raw anchors into an ordered map with bounded stretch; mapPosition and render take such a
 * map and read it alike, as one constant ratio between neighbouring anchors and an unstretched
 * tail after the last. Positions count samples from the clip's start.
 */
#include "dsp/Warp.h"

#include "dsp/Wsola.h"

#include <algorithm>
#include <cmath>

namespace vesk::warp
{

std::vector<Anchor> buildMap (std::vector<Anchor> anchors, juce::int64 clipLength, double sampleRate)
{
    // Being stable, the sort lets the first given of several anchors at one source win; the gap
    // test drops the rest.
    std::stable_sort (anchors.begin(), anchors.end(),
                      [] (const Anchor& a, const Anchor& b) { return a.source < b.source; });

    const auto gap = (juce::int64) (sampleRate * 0.06);
    Anchor previous;
    std::vector<Anchor> map;

    for (const auto& a : anchors)
    {
        if (a.source <= previous.source + gap || a.source >= clipLength - gap)
            continue;

        const auto span = a.source - previous.source;
        // Each piece may shrink to a quarter or grow fourfold, but lasts at least one gap. With
        // 48000 source samples after target 0, the target is held within 12000 to 192000. As span
        // exceeds gap here, the lower bound cannot pass the upper one, which std::clamp requires.
        const auto shortest = previous.target + std::max (gap, span / 4);
        const auto longest = previous.target + 4 * span;
        previous = { a.source, std::clamp (a.target, shortest, longest) };
        map.push_back (previous);
    }

    return map;
}

juce::int64 mapPosition (const std::vector<Anchor>& map, juce::int64 clipLength, juce::int64 position)
{
    // The tail keeps its length: a 96000-sample clip whose last anchor moves 48000 to 24000 ends
    // at 72000.
    const auto endTarget = map.empty() ? clipLength : map.back().target + clipLength - map.back().source;

    Anchor previous;
    const auto through = [&] (const Anchor& point)
    {
        // The divisor is kept at 1 or more because an empty clip gives a segment of zero length.
        return (juce::int64) std::llround ((double) (point.target - previous.target) * (double) (position - previous.source)
                                           / (double) std::max ((juce::int64) 1, point.source - previous.source))
               + previous.target;
    };

    for (const auto& point : map)
    {
        if (position <= point.source)
            return through (point);
        previous = point;
    }

    if (position <= clipLength)
        return through ({ clipLength, endTarget });

    return endTarget;
}

juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& source, int start, int length,
                                 const std::vector<Anchor>& map, double sampleRate)
{
    const auto clipLength = (juce::int64) std::max (0, length);
    const auto total = map.empty() ? clipLength : map.back().target + clipLength - map.back().source;
    const int channels = source.getNumChannels();

    // Cleared because the pieces are added into it where they overlap.
    juce::AudioBuffer<float> out (channels, (int) std::max ((juce::int64) 1, total));
    out.clear();
    if (length < 1 || channels < 1)
        return out;

    std::vector<Anchor> points;
    points.reserve (map.size() + 2);
    points.push_back ({ 0, 0 });
    points.insert (points.end(), map.begin(), map.end());
    points.push_back ({ clipLength, total });

    const int fade = std::max (16, (int) (sampleRate * 0.004));
    const auto pieces = points.size() - 1;

    // One stretcher and one piece buffer serve every piece.
    Wsola wsola;
    juce::AudioBuffer<float> stretched;

    for (size_t i = 0; i < pieces; ++i)
    {
        const auto [s0, d0] = points[i];
        const auto [s1, d1] = points[i + 1];
        const bool first = i == 0, last = i + 1 == pieces;

        const auto sourceLength = s1 - s0;
        const auto targetLength = d1 - d0;
        const auto ratio = (double) targetLength / (double) (sourceLength < 2 ? 1 : sourceLength);

        // Every piece but the last runs on past its end point to give the crossfade material.
        auto used = sourceLength;
        // The extra is counted in source samples: at ratio 0.5, a fade of 192 output samples needs
        // 384 more.
        if (! last)
            used += std::min ((juce::int64) std::ceil ((double) fade / ratio), clipLength - s1);

        // Nearly unstretched pieces, and the whole clip when the map is empty, are read straight
        // from the source.
        const bool copy = std::abs (ratio - 1.0) < 0.003;
        if (! copy)
            wsola.stretch (source, start + (int) s0, (int) used, ratio, sampleRate, stretched);

        const auto pieceLength = copy ? used : (juce::int64) stretched.getNumSamples();
        const auto written = std::min ({ pieceLength, last ? targetLength : targetLength + fade, (juce::int64) out.getNumSamples() - d0 });

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* piece = copy ? source.getReadPointer (ch) + start + s0 : stretched.getReadPointer (ch);
            const auto available = copy ? (juce::int64) source.getNumSamples() - start - s0 : pieceLength;
            auto* dest = out.getWritePointer (ch) + d0;

            for (juce::int64 j = 0; j < std::min (written, available); ++j)
            {
                float gain = 1.0f;
                // This ramp and the previous piece's fade-out cover the same output samples and
                // sum to 1.
                if (! first && j < fade)
                    gain *= (float) j / (float) fade;
                if (! last && j >= targetLength)
                    gain *= 1.0f - (float) (j - targetLength) / (float) fade;
                dest[j] += gain * piece[j];
            }
        }
    }

    return out;
}

} // namespace vesk::warp
