// The engine's device callback, per 512-sample block at 48 kHz, playing.
//   engineCallback/N: N tracks through the dialogue role's strip (four EQ bands,
//                     compressor, limiter), master limiter on; "blockShare" is the share
//                     of the block's 10.67 ms.
//   engineCallback10kClips/N: the same with 10,000 clips spread over the tracks, so the
//                     end-of-session rule has every clip to consider.
//   sessionEndScan10kClips: the scan of 10,000 clips that the engine does once per
//                     published snapshot (on the message thread), not per block.

#include "engine/AudioEngine.h"

#include "tests/support/SyntheticDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>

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
        track.live->applyRolePreset (1);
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
