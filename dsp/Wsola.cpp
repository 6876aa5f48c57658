#include "dsp/Wsola.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

juce::AudioBuffer<float> wsolaStretch (const juce::AudioBuffer<float>& source, int start, int length, double ratio,
                                       double sampleRate)
{
    const int channels = source.getNumChannels();
    const auto outLength = (int) std::max ((juce::int64) 1, (juce::int64) std::llround ((double) std::max (0, length) * ratio));

    juce::AudioBuffer<float> out (channels, outLength);
    out.clear();
    if (length < 1 || channels < 1)
        return out;

    const int frame = std::max (256, (int) std::lround (sampleRate * 0.04) / 16 * 16);
    const int hop = frame / 2;
    const int margin = frame / 4;
    const int quarter = frame / 4;   // decimated values covering one frame

    // Mono guide with a margin of silence before and after the region.
    const auto guideLength = (juce::int64) length + 2 * frame;
    std::vector<float> mono ((size_t) guideLength, 0.0f);
    {
        const float scale = channels < 2 ? 1.0f : 1.0f / (float) channels;
        const auto from = std::max (0, start), to = std::min (source.getNumSamples(), start + length);
        for (int ch = 0; ch < channels && ! source.hasBeenCleared(); ++ch)
        {
            const auto* data = source.getReadPointer (ch);
            for (int i = from; i < to; ++i)
                mono[(size_t) (margin + i - start)] += data[i];
        }
        if (channels >= 2)
            for (auto& v : mono)
                v *= scale;
    }

    // 4:1 averaged guide for the coarse search, with running sums of its squares so that
    // every candidate's energy costs one subtraction.
    const auto decimatedLength = (size_t) (guideLength / 4);
    std::vector<float> decimated (decimatedLength);
    std::vector<double> energy (decimatedLength + 1, 0.0);
    for (size_t j = 0; j < decimatedLength; ++j)
    {
        const auto* m = mono.data() + 4 * j;
        decimated[j] = (m[0] + m[1] + m[2] + m[3]) * 0.25f;
        energy[j + 1] = energy[j] + (double) decimated[j] * (double) decimated[j];
    }

    std::vector<float> window ((size_t) frame);
    for (int k = 0; k < frame; ++k)
        window[(size_t) k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) frame);

    // Every second sample of a frame of the mono guide, for the fine search.
    std::vector<float> reference ((size_t) hop), candidate ((size_t) hop);
    const auto everySecond = [&mono, hop] (juce::int64 from, float* dest)
    {
        for (int l = 0; l < hop; ++l)
            dest[l] = mono[(size_t) (from + 2 * l)];
    };

    const int frames = (outLength - 1) / hop + 1;
    juce::int64 previous = 0;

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
                const auto* r = decimated.data() + (margin + hop + previous) / 4;
                double best = -1e30;
                auto coarse = lo;
                for (auto off = lo; off <= hi; off += 4)
                {
                    const auto index = (size_t) ((margin + off) / 4);
                    const auto e = energy[index + (size_t) quarter] - energy[index];
                    const auto score = (double) dot (r, decimated.data() + index, quarter) / std::sqrt (1e-9 + std::max (0.0, e));
                    if (score > best)
                    {
                        best = score;
                        coarse = off;
                    }
                }

                // Fine: the nine positions around it at half resolution.
                everySecond (margin + previous + hop, reference.data());
                best = -1e30;
                for (auto k = std::max (lo, coarse - 4); k <= std::min (hi, coarse + 4); ++k)
                {
                    everySecond (margin + k, candidate.data());
                    const auto e = (double) dot (candidate.data(), candidate.data(), hop);
                    const auto score = (double) dot (reference.data(), candidate.data(), hop) / std::sqrt (1e-9 + e);
                    if (score > best)
                    {
                        best = score;
                        pos = k;
                    }
                }
            }
        }

        // Overlap-add; the first half of the first frame is taken whole.
        const auto outPos = (juce::int64) t * hop;
        const auto kFrom = (int) std::max ((juce::int64) 0, -std::min (pos, (juce::int64) start + pos));
        const auto kTo = (int) std::min ({ (juce::int64) frame, (juce::int64) outLength - outPos, (juce::int64) length - pos,
                                           (juce::int64) source.getNumSamples() - start - pos });
        for (int ch = 0; ch < channels && ! source.hasBeenCleared(); ++ch)
        {
            const auto* src = source.getReadPointer (ch) + start + pos;
            auto* dest = out.getWritePointer (ch) + outPos;
            for (int k = kFrom; k < kTo; ++k)
                dest[k] += (t == 0 && k < hop ? 1.0f : window[(size_t) k]) * src[k];
        }

        previous = pos;
    }

    return out;
}

} // namespace vesk
