// The engine's device callback, per 512-sample block at 48 kHz, playing.
//   engineCallback/N: N tracks through the dialogue role's strip (four EQ bands,
//                     compressor, limiter), master limiter on; "blockShare" is the share
//                     of the block's 10.67 ms.
//   engineCallback10kClips/N: the same with 10,000 clips spread over the tracks, so the
//                     end-of-session rule has every clip to consider.
//   liveStrips/N:     N of those strips on an engine that spreads them over its worker
//                     threads past the threshold, timed block for block against an engine
//                     of one thread in the same run (see the function).
//   sessionEndScan10kClips: the scan of 10,000 clips that the engine does once per
//                     published snapshot (on the message thread), not per block.

#include "engine/AudioEngine.h"
#include "model/StripFields.h"

#include "tests/support/SyntheticDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;


std::shared_ptr<Asset> noise()
{
    static const auto asset = []
    {
        auto a = std::make_shared<Asset>();
        const int length = (int) rate * 61;
        a->buffer.setSize (2, length);
        juce::Random random (11);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                a->buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);
        return a;
    }();
    return asset;
}

std::shared_ptr<Session> makeSession (int tracks, int clips)
{
    auto s = std::make_shared<Session>();
    for (int t = 0; t < tracks; ++t)
    {
        Track track;
        track.id = t + 1;
        applyRolePreset (*track.live, 1);
        s->tracks.push_back (std::move (track));
    }
    // One long clip a track, then short ones spread over the hour to reach the count.
    const int total = juce::jmax (clips, tracks);
    for (int c = 0; c < total; ++c)
    {
        Clip clip;
        clip.id = c + 1;
        clip.asset = noise();
        const bool first = c < tracks;
        clip.start = first ? 0 : (juce::int64) (c - tracks) * 17000 + (juce::int64) rate * 70;
        clip.length = first ? (juce::int64) rate * 60 : 12000;
        s->tracks[(size_t) (c % tracks)].clips.push_back (clip);
    }
    s->master->limiter = true;
    s->computeCrossfades();
    s->assignLanes();
    return s;
}

void runCallback (benchmark::State& state, int clips)
{
    AudioEngine engine;
    test::SyntheticDevice device (rate, block, 0, 2);
    engine.audioDeviceAboutToStart (&device);
    engine.setSession (makeSession ((int) state.range (0), clips));
    engine.transport.play();
    engine.transport.setLoop (0, (juce::int64) rate * 60, false);

    juce::AudioBuffer<float> out (2, block);
    juce::int64 played = 0;
    for (auto _ : state)
    {
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, block, {});
        benchmark::DoNotOptimize (out.getReadPointer (0));
        played += block;
        if (played >= (juce::int64) rate * 59)
        {
            engine.transport.locate (0);
            played = 0;
        }
    }
    state.counters["blockShare"] = benchmark::Counter ((double) block / rate,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}

void engineCallback (benchmark::State& state) { runCallback (state, 0); }
void engineCallback10kClips (benchmark::State& state) { runCallback (state, 10000); }

// liveStrips/N: N full strips, as engineCallback, on an engine whose strips spread over
// its default threads past the threshold ("share", "p99share") and, block for block in the
// same run, on an engine of one thread, the anchor ("anchorShare", "anchorP99"); "threads"
// and "spread" say what the first engine used.
void liveStrips (benchmark::State& state)
{
    struct Played
    {
        explicit Played (int threads) : engine (threads) {}

        AudioEngine engine;
        std::vector<double> seconds;
        juce::int64 played = 0;
    };
    Played spread (0), alone (1);
    test::SyntheticDevice device (rate, block, 0, 2);
    for (auto* p : { &spread, &alone })
    {
        p->engine.audioDeviceAboutToStart (&device);
        p->engine.setSession (makeSession ((int) state.range (0), 0));
        p->engine.transport.play();
    }

    juce::AudioBuffer<float> out (2, block);
    const auto once = [&out] (Played& p)
    {
        const auto start = std::chrono::steady_clock::now();
        p.engine.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, block, {});
        p.seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (out.getReadPointer (0));
        p.played += block;
        if (p.played >= (juce::int64) rate * 59)
        {
            p.engine.transport.locate (0);
            p.played = 0;
        }
    };

    for (auto _ : state)
    {
        once (spread);
        once (alone);
    }

    const auto shares = [] (std::vector<double> s)
    {
        std::sort (s.begin(), s.end());
        const double blockSeconds = block / rate;
        double sum = 0.0;
        for (double v : s)
            sum += v;
        return std::pair<double, double> { sum / (double) s.size() / blockSeconds,
                                           s[(size_t) ((double) (s.size() - 1) * 0.99)] / blockSeconds };
    };
    const auto [share, p99] = shares (spread.seconds);
    const auto [anchor, anchorP99] = shares (alone.seconds);
    state.counters["share"] = share;
    state.counters["p99share"] = p99;
    state.counters["anchorShare"] = anchor;
    state.counters["anchorP99"] = anchorP99;
    state.counters["ratio"] = share / anchor;
    state.counters["threads"] = spread.engine.renderThreads();
    state.counters["spread"] = spread.engine.stripsSpread() ? 1 : 0;
}

void sessionEndScan10kClips (benchmark::State& state)
{
    const auto s = makeSession (64, 10000);
    for (auto _ : state)
        benchmark::DoNotOptimize (AudioEngine::contentEnd (*s));
}
} // namespace

BENCHMARK (engineCallback)->Arg (16)->Arg (64)->Arg (128)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineCallback10kClips)->Arg (16)->Arg (64)->Arg (128)->Unit (benchmark::kMicrosecond);
BENCHMARK (sessionEndScan10kClips)->Unit (benchmark::kMicrosecond);
BENCHMARK (liveStrips)->Arg (256)->Iterations (4000)->Unit (benchmark::kMicrosecond);
