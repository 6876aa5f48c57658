// Per-sample cost of the strip DSP at 48 kHz in 512-sample stereo blocks: EQ with four
// active bands, compressor, look-ahead limiter. The limiter's window minimum is a full
// scan; a monotonic-queue variant is measured beside it after checking, sample for
// sample, that it produces the same output.

#include "engine/Compressor.h"
#include "engine/Limiter.h"
#include "model/TrackLive.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace vesk;

namespace
{
constexpr int block = 512;
constexpr double rate = 48000.0;

// Ten seconds of stereo material that keeps the dynamics busy: noise under a slow swell,
// with short bursts far above a -1 dB ceiling.
juce::AudioBuffer<float> material()
{
    juce::AudioBuffer<float> b (2, 480000);
    juce::Random random (42);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float swell = 0.2f + 0.6f * (float) (0.5 + 0.5 * std::sin (i * 2.0 * 3.14159265 / 24000.0));
        const float burst = (i % 9600) < 300 ? 2.5f : 1.0f;
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * swell * burst);
    }
    return b;
}

const juce::AudioBuffer<float>& source()
{
    static const auto b = material();
    return b;
}

void perSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
    state.counters["perSample"] = benchmark::Counter ((double) block,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

// Copies the next block of the material into work, wrapping around.
struct Feed
{
    juce::AudioBuffer<float> work { 2, block };
    int pos = 0;

    void next()
    {
        const auto& src = source();
        if (pos + block > src.getNumSamples())
            pos = 0;
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, src, ch, pos, block);
        pos += block;
    }
};

void stripEq (benchmark::State& state)
{
    TrackLive live;
    live.applyRolePreset (1); // high-pass, two peaks and a shelf: all four bands active
    Feed feed;

    for (auto _ : state)
    {
        feed.next();
        live.eq.process (feed.work.getWritePointer (0), feed.work.getWritePointer (1), block, rate);
        benchmark::DoNotOptimize (feed.work.getReadPointer (0));
    }
    perSample (state);
}

void stripCompressor (benchmark::State& state)
{
    TrackLive live;
    live.applyRolePreset (1);
    Feed feed;

    for (auto _ : state)
    {
        feed.next();
        processCompressor (live.comp, feed.work.getWritePointer (0), feed.work.getWritePointer (1), block, rate,
                           live.compEnvelope, live.compGainReduction);
        benchmark::DoNotOptimize (feed.work.getReadPointer (0));
    }
    perSample (state);
}

// The limiter with its window minimum kept in a monotonic queue (a ring of at most n
// entries, values rising from front to back) instead of a scan; all else as in
// Limiter::process.
struct QueueLimiter
{
    explicit QueueLimiter (double sampleRate)
    {
        reference.prepare (sampleRate);
        n = reference.lookahead;
        entries.resize ((size_t) n);
        // The initial window of n ones is one entry: the latest of them, at index -1.
        entries[0] = { -1, 1.0f };
        size = 1;
    }

    float process (juce::AudioBuffer<float>& buffer, int count, float c)
    {
        auto& r = reference;
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        float smallest = 1.0f;

        for (int i = 0; i < count; ++i, ++index)
        {
            const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
            const float t = peak > c ? c / peak : 1.0f;

            while (size > 0 && at (size - 1).value >= t)
                --size;
            at (size++) = { index, t };
            if (at (0).index <= index - n)
            {
                head = head + 1 == n ? 0 : head + 1;
                --size;
            }
            const float m = at (0).value;

            if (m >= r.gain)
                r.gain += (m - r.gain) * r.release;
            else
                r.gain = m;

            r.sum += (double) r.gain - (double) r.averageWindow[(size_t) r.windowPos];
            r.averageWindow[(size_t) r.windowPos] = r.gain;
            if (++r.windowPos == n)
                r.windowPos = 0;

            const float a = (float) (r.sum / (double) n);
            smallest = std::min (smallest, a);

            const float outL = r.delayL[(size_t) r.delayPos];
            const float outR = r.delayR[(size_t) r.delayPos];
            r.delayL[(size_t) r.delayPos] = left[i];
            r.delayR[(size_t) r.delayPos] = right[i];
            if (++r.delayPos == n - 1)
                r.delayPos = 0;

            left[i] = std::clamp (outL * a, -c, c);
            right[i] = std::clamp (outR * a, -c, c);
        }

        if (smallest >= 1.0f)
            return 0.0f;
        if (smallest <= 0.0f)
            return 100.0f;
        return std::min (100.0f, -20.0f * std::log10 (smallest));
    }

    struct Entry
    {
        int64_t index;
        float value;
    };

    Entry& at (int k) { return entries[(size_t) ((head + k) % n)]; }

    Limiter reference; // delay lines, average window and smoothed gain
    int n = 0;
    int64_t index = 0;
    std::vector<Entry> entries;
    int head = 0, size = 0;
};

constexpr float ceilingMinus1dB = 0.89125094f;

// Runs the whole material through both limiters block by block; true when every output
// sample and every returned reduction is bit-identical.
bool queueMatchesScan (int64_t& samplesCompared)
{
    Limiter scan;
    scan.prepare (rate);
    QueueLimiter queued (rate);
    Feed a, b;
    samplesCompared = 0;

    for (int blockIndex = 0; blockIndex < source().getNumSamples() / block; ++blockIndex)
    {
        a.next();
        b.next();
        const float ra = scan.process (a.work, 0, block, ceilingMinus1dB);
        const float rb = queued.process (b.work, block, ceilingMinus1dB);
        if (std::memcmp (&ra, &rb, sizeof (float)) != 0)
            return false;
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.work.getReadPointer (ch), b.work.getReadPointer (ch), sizeof (float) * block) != 0)
                return false;
        samplesCompared += block;
    }
    return true;
}

void stripLimiter (benchmark::State& state)
{
    Limiter limiter;
    limiter.prepare (rate);
    Feed feed;

    for (auto _ : state)
    {
        feed.next();
        benchmark::DoNotOptimize (limiter.process (feed.work, 0, block, ceilingMinus1dB));
    }
    perSample (state);
}

void stripLimiterMonotonicQueue (benchmark::State& state)
{
    int64_t compared = 0;
    if (! queueMatchesScan (compared))
    {
        state.SkipWithError ("the monotonic queue changes the limiter's output");
        return;
    }

    QueueLimiter limiter (rate);
    Feed feed;
    for (auto _ : state)
    {
        feed.next();
        benchmark::DoNotOptimize (limiter.process (feed.work, block, ceilingMinus1dB));
    }
    perSample (state);
    state.counters["identicalSamples"] = (double) compared;
}
} // namespace

BENCHMARK (stripEq);
BENCHMARK (stripCompressor);
BENCHMARK (stripLimiter);
BENCHMARK (stripLimiterMonotonicQueue);
