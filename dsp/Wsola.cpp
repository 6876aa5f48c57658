#include "dsp/Wsola.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

namespace
{
// Dot product with independent partial sums, so that the compiler can keep several
// multiply-adds in flight (the search spends nearly all its time here).
inline float dot (const float* a, const float* b, int n) noexcept
{
    float s[8] = {};
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int j = 0; j < 8; ++j)
            s[j] += a[k + j] * b[k + j];

    float sum = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}
} // namespace

void Wsola::stretch (const juce::AudioBuffer<float>& source, int start, int length, double ratio, double sampleRate,
                     juce::AudioBuffer<float>& out)
{
    const int channels = source.getNumChannels();
    const auto outLength = (int) std::max ((juce::int64) 1, (juce::int64) std::llround ((double) std::max (0, length) * ratio));

    out.setSize (channels, outLength, false, false, true);
    if (length < 1 || channels < 1)
    {
        out.clear();
        return;
    }

    const int frame = std::max (256, (int) std::lround (sampleRate * 0.04) / 16 * 16);
    const int hop = frame / 2;
    const int margin = frame / 4;
    const int quarter = frame / 4;   // decimated values covering one frame

    // Mono guide with a margin of silence before and after the region. The first channel
    // is added to 0 rather than copied so that the sums equal a zeroed guide's bit for bit.
    const auto guideLength = (juce::int64) length + 2 * frame;
    float* guide = mono.get ((size_t) guideLength);
    {
        const auto from = std::max (0, start), to = std::max (from, std::min (source.getNumSamples(), start + length));
        const bool silent = source.hasBeenCleared() || from == to;
        const auto first = silent ? guideLength : (juce::int64) (margin + from - start);
        const auto last = silent ? guideLength : (juce::int64) (margin + to - start);
        std::fill (guide, guide + first, 0.0f);
        std::fill (guide + last, guide + guideLength, 0.0f);

        for (int ch = 0; ch < channels && ! silent; ++ch)
        {
            const auto* data = source.getReadPointer (ch) + from;
            auto* dest = guide + first;
            if (ch == 0)
                for (int i = 0; i < to - from; ++i)
                    dest[i] = 0.0f + data[i];
            else
                for (int i = 0; i < to - from; ++i)
                    dest[i] += data[i];
        }
        if (channels >= 2)
        {
            const float scale = 1.0f / (float) channels;
            for (juce::int64 i = 0; i < guideLength; ++i)
                guide[i] *= scale;
        }
    }

    // 4:1 averaged guide for the coarse search, with running sums of its squares so that
    // every candidate's energy costs one subtraction.
    const auto decimatedLength = (size_t) (guideLength / 4);
    float* coarseGuide = decimated.get (decimatedLength);
    double* sums = energy.get (decimatedLength + 1);
    sums[0] = 0.0;
    for (size_t j = 0; j < decimatedLength; ++j)
    {
        const auto* m = guide + 4 * j;
        coarseGuide[j] = (m[0] + m[1] + m[2] + m[3]) * 0.25f;
        sums[j + 1] = sums[j] + (double) coarseGuide[j] * (double) coarseGuide[j];
    }

    float* hann = window.get ((size_t) frame);
    if (windowFrame != frame)
    {
        for (int k = 0; k < frame; ++k)
            hann[k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) frame);
        windowFrame = frame;
    }

    // Every second sample of a frame of the mono guide, for the fine search.
    float* ref = reference.get ((size_t) hop);
    float* cand = candidate.get ((size_t) hop);
    const auto everySecond = [guide, hop] (juce::int64 from, float* dest)
    {
        for (int l = 0; l < hop; ++l)
            dest[l] = guide[from + 2 * l];
    };

    const int frames = (outLength - 1) / hop + 1;
    juce::int64 previous = 0;
    juce::int64 cleared = 0;   // out is zeroed or written before this sample

    for (int t = 0; t < frames; ++t)
    {
        juce::int64 pos = 0;

        if (t > 0)
        {
            const auto nominal = (juce::int64) std::llround ((double) t * hop / ratio);
            pos = nominal;

            const auto lo = std::max ((juce::int64) -margin, nominal - margin);
            const auto hi = std::min (nominal + margin, guideLength - margin - frame);

            if (margin + frame + hop + previous <= guideLength && lo < hi)
            {
                // Coarse: every fourth position on the averaged guide.
                const auto* r = coarseGuide + (margin + hop + previous) / 4;
                double best = -1e30;
                auto coarse = lo;
                for (auto off = lo; off <= hi; off += 4)
                {
                    const auto index = (size_t) ((margin + off) / 4);
                    const auto e = sums[index + (size_t) quarter] - sums[index];
                    const auto score = (double) dot (r, coarseGuide + index, quarter) / std::sqrt (1e-9 + std::max (0.0, e));
                    if (score > best)
                    {
                        best = score;
                        coarse = off;
                    }
                }

                // Fine: the nine positions around it at half resolution.
                everySecond (margin + previous + hop, ref);
                best = -1e30;
                for (auto k = std::max (lo, coarse - 4); k <= std::min (hi, coarse + 4); ++k)
                {
                    everySecond (margin + k, cand);
                    const auto e = (double) dot (cand, cand, hop);
                    const auto score = (double) dot (ref, cand, hop) / std::sqrt (1e-9 + e);
                    if (score > best)
                    {
                        best = score;
                        pos = k;
                    }
                }
            }
        }

        // The output is zeroed where this frame first reaches it, then overlap-added; the
        // first half of the first frame is taken whole.
        const auto outPos = (juce::int64) t * hop;
        const auto reach = std::min (outPos + frame, (juce::int64) outLength);
        if (reach > cleared)
        {
            for (int ch = 0; ch < channels; ++ch)
                std::fill (out.getWritePointer (ch) + cleared, out.getWritePointer (ch) + reach, 0.0f);
            cleared = reach;
        }

        const auto kFrom = (int) std::max ((juce::int64) 0, -std::min (pos, (juce::int64) start + pos));
        const auto kTo = (int) std::min ({ (juce::int64) frame, (juce::int64) outLength - outPos, (juce::int64) length - pos,
                                           (juce::int64) source.getNumSamples() - start - pos });
        for (int ch = 0; ch < channels && ! source.hasBeenCleared(); ++ch)
        {
            const auto* src = source.getReadPointer (ch) + start + pos;
            auto* dest = out.getWritePointer (ch) + outPos;
            for (int k = kFrom; k < kTo; ++k)
                dest[k] += (t == 0 && k < hop ? 1.0f : hann[k]) * src[k];
        }

        previous = pos;
    }

    for (int ch = 0; ch < channels && cleared < outLength; ++ch)
        std::fill (out.getWritePointer (ch) + cleared, out.getWritePointer (ch) + outLength, 0.0f);
}

juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& source, int start, int length, double ratio,
                                       double sampleRate)
{
    juce::AudioBuffer<float> out;
    Wsola().stretch (source, start, length, ratio, sampleRate, out);
    return out;
}

} // namespace vesk
