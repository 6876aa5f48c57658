/*
 * Turns clips into summed stereo samples, in pieces of at most maxRenderPiece. mixClips walks the
 * output range and hands each overlapping clip to renderClip, which adds into a shared work buffer
 * and calls renderEnvelopeGains when the clip has an envelope. The buffer's cleared flag links the
 * two: renderClip drops it once it has something to add, and mixClips skips a piece where it still
 * stands.
 */
#include "engine/ClipPlayback.h"

#include "dsp/DbLaw.h"
#include "engine/RenderPiece.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

void renderEnvelopeGains (const std::vector<EnvPoint>& points, juce::int64 firstPosition, int count,
                          float* gains) noexcept
{
    if (count <= 0)
        return;

    const auto numPoints = (juce::int64) points.size();
    if (numPoints == 0)
    {
        std::fill (gains, gains + count, 1.0f);
        return;
    }

    // seg = the last point at or before the current position, -1 before the first point.
    juce::int64 seg = -1;
    int k = 0;

    // Each pass fills one stretch up to the next point, so the dB conversions and the factor are
    // worked out once per segment instead of once per sample.
    while (k < count)
    {
        const juce::int64 x = firstPosition + k;
        // Of several points at the same time the last one wins. That also leaves pb.time above x
        // and pa.time at or below it, so span is never zero.
        while (seg + 1 < numPoints && points[(size_t) (seg + 1)].time <= x)
            ++seg;

        if (seg < 0)
        {
            const auto end = (int) std::min<juce::int64> (count, points.front().time - firstPosition);
            std::fill (gains + k, gains + end, dbToGain (points.front().value));
            k = end;
            continue;
        }

        if (seg == numPoints - 1)
        {
            std::fill (gains + k, gains + count, dbToGain (points.back().value));
            return;
        }

        const auto& pa = points[(size_t) seg];
        const auto& pb = points[(size_t) (seg + 1)];
        const auto end = (int) std::min<juce::int64> (count, pb.time - firstPosition);
        const double ga = dbToGain (pa.value);
        const double gb = dbToGain (pb.value);
        const double span = (double) (pb.time - pa.time);

        // Silence has no finite dB value, and gb / ga would be zero or a division by zero, so this
        // ramp runs in linear gain.
        if (ga == 0.0 || gb == 0.0)
        {
            for (int i = k; i < end; ++i)
                gains[i] = (float) (ga + (double) (firstPosition + i - pa.time) / span * (gb - ga));
        }
        else
        {
            // Linear in dB: a per-sample factor applied from the segment's value at x.
            const double factor = std::pow (gb / ga, 1.0 / span);
            // Worked out from pa rather than carried over, so a call that begins inside a segment
            // lands on the same curve. From gain 1 to 0.25 over 2 samples the factor is 0.5, which
            // writes 1 and 0.5.
            double value = ga * std::pow (factor, (double) (x - pa.time));
            for (int i = k; i < end; ++i)
            {
                gains[i] = (float) value;
                value *= factor;
            }
        }

        k = end;
    }
}

void renderClip (juce::AudioBuffer<float>& work, const Clip& clip, juce::int64 blockPosition, int blockLength) noexcept
{
    const Asset* asset = clip.asset.get();
    if (asset == nullptr || asset->missing)
        return;

    const auto& source = asset->buffer;
    blockLength = std::min ({ blockLength, work.getNumSamples(), maxRenderPiece });
    if (blockLength <= 0 || source.getNumChannels() < 1 || work.getNumChannels() < 2)
        return;

    juce::int64 s0 = std::max (blockPosition, clip.start);
    const juce::int64 s1 = std::min (clip.start + clip.length, blockPosition + blockLength);

    // Positions before the file's first sample are as silent as those past its end.
    if (clip.offset + (s0 - clip.start) < 0)
        s0 = clip.start - clip.offset;

    if (s1 <= s0)
        return;

    // a counts from the clip's start and f from the file's: with start 1000, offset 200 and s0 at
    // 1300, a is 300 and f is 500.
    const juce::int64 a = s0 - clip.start;
    const juce::int64 f = clip.offset + a;
    const juce::int64 available = (juce::int64) source.getNumSamples() - f;
    const int count = (int) std::min (s1 - s0, available);
    if (count <= 0)
        return;

    const int dst = (int) (s0 - blockPosition);
    const float* in0 = source.getReadPointer (0, (int) f);
    const float* in1 = source.getNumChannels() > 1 ? source.getReadPointer (1, (int) f) : in0;
    float* out0 = work.getWritePointer (0, dst);
    float* out1 = work.getWritePointer (1, dst);
    work.setNotClear();

    float baseGain = dbToGain (clip.gainDb);
    if (clip.invert)
        baseGain = -baseGain;

    const juce::int64 length = clip.length;
    const juce::int64 segmentEnd = a + count; // one past the last clip position of the segment
    const bool hasEnvelope = ! clip.env.empty();
    // Tested against the whole segment, so a stretch that touches no fade and has no envelope
    // takes the constant-gain path below.
    const bool perSample = hasEnvelope
                           || (clip.fadeIn > 0 && a < clip.fadeIn)
                           || (clip.fadeOut > 0 && segmentEnd > length - clip.fadeOut)
                           || (clip.xfadeIn > 0 && a < clip.xfadeIn)
                           || (clip.xfadeOut > 0 && segmentEnd > length - clip.xfadeOut);

    if (! perSample)
    {
        juce::FloatVectorOperations::addWithMultiply (out0, in0, baseGain, count);
        juce::FloatVectorOperations::addWithMultiply (out1, in1, baseGain, count);
        return;
    }

    float envelope[maxRenderPiece];
    // Envelope points are in file positions, hence f and not a: they stay on the same audio when
    // the clip's offset changes.
    if (hasEnvelope)
        renderEnvelopeGains (clip.env, f, count, envelope);

    constexpr double halfPi = 1.57079632679489661923;

    for (int k = 0; k < count; ++k)
    {
        const juce::int64 x = a + k;
        // Distance to the clip's end, 1 at its last sample. A fadeOut of 4 therefore gives 0.75,
        // 0.5 and 0.25 on the last three samples, while a fadeIn starts at exactly zero.
        const juce::int64 d = length - x;
        double gain = baseGain;

        if (hasEnvelope)
            gain *= envelope[k];

        if (clip.fadeIn > 0 && x < clip.fadeIn)
            gain *= (double) x / (double) clip.fadeIn;

        if (clip.fadeOut > 0 && d < clip.fadeOut)
            gain *= (double) d / (double) clip.fadeOut;

        if (clip.xfadeIn > 0 && x < clip.xfadeIn)
        {
            // The sine curve keeps the power constant: halfway, q = 0.5 gives about 0.707, and two
            // such gains squared add up to 1. The linear form gives 0.5 there, and the two gains
            // themselves add up to 1.
            const double q = (double) x / (double) clip.xfadeIn;
            gain *= clip.xfadeLinear ? q : std::sin (q * halfPi);
        }

        if (clip.xfadeOut > 0 && d < clip.xfadeOut)
        {
            const double q = (double) d / (double) clip.xfadeOut;
            gain *= clip.xfadeLinear ? q : std::sin (q * halfPi);
        }

        const auto g = (float) gain;
        out0[k] += in0[k] * g;
        out1[k] += in1[k] * g;
    }
}

void mixClips (const std::vector<Clip>& clips, juce::int64 start, juce::AudioBuffer<float>& audio)
{
    juce::AudioBuffer<float> work (2, maxRenderPiece);
    const auto total = (juce::int64) audio.getNumSamples();

    for (juce::int64 k = 0; k < total; k += maxRenderPiece)
    {
        const int n = (int) std::min<juce::int64> (maxRenderPiece, total - k);
        const auto from = start + k;

        // Clearing also sets the flag tested below, so it has to come before the clips of each
        // piece.
        work.clear();
        for (auto& clip : clips)
            if (clip.start < from + n && clip.end() > from)
                renderClip (work, clip, from, n);

        if (work.hasBeenCleared())
            continue;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.addFrom (ch, (int) k, work, std::min (ch, 1), 0, n);
    }
}

} // namespace vesk
