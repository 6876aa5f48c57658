// Session renderer and offline mix-down speed. Every track plays 60 s of material through
// the dialogue role's strip (four EQ bands, compressor, limiter) with volume and pan
// automation; the master limiter is on.
//   renderBlock/N: one 512-sample block of N tracks plus the master strip; the share of
//                  the block's 10.67 ms at 48 kHz is reported as "blockShare" (goal: 128
//                  tracks under 25 %).
//   mixdown32Tracks60s: the whole 60 s of 32 tracks to a 24-bit WAV on one thread,
//                  reported as "xRealTime" (goal: 60 or more).

#include "BenchMaterial.h"
#include "engine/MasterStrip.h"
#include "engine/Mixdown.h"
#include "engine/RenderState.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 60;
constexpr int block = 512;

void buildSession (Session& s, int tracks)
{
    s.sampleRate = rate;
    for (int t = 0; t < tracks; ++t)
    {
        Track track;
        track.id = t + 1;
        track.live->applyRolePreset (1);
        track.live->autoMode = 1;

        Clip clip;
        clip.id = t + 1;
        clip.asset = bench::swellingNoise();
        clip.offset = (t * 4801) % 48000;
        clip.length = (juce::int64) rate * seconds;
        track.clips.push_back (clip);

        for (int k = 0; k <= seconds; ++k)
        {
            const auto at = (juce::int64) (k * rate);
            track.volAuto.push_back ({ 2 * k, at, (k + t) % 2 == 0 ? -6.0f : 0.0f });
            track.panAuto.push_back ({ 2 * k + 1, at, (float) std::sin (k + t) * 0.5f });
        }
        s.tracks.push_back (std::move (track));
    }
    s.master->limiter = true;
}

void renderBlock (benchmark::State& state)
{
    Session s;
    buildSession (s, (int) state.range (0));
    RenderState render;
    MasterStripState master;
    master.limiter.prepare (rate);
    juce::AudioBuffer<float> out (2, block);
    const juce::ScopedNoDenormals noDenormals;

    juce::int64 position = 0;
    for (auto _ : state)
    {
        render.render (s, position, out, 0, block);
        renderMasterStrip (master, *s.master, out, block);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        position = (position + block) % ((juce::int64) rate * seconds);
    }

    state.counters["blockShare"] = benchmark::Counter ((double) block / rate,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}

void mixdown32Tracks60s (benchmark::State& state)
{
    Session s;
    buildSession (s, 32);
    const auto file = juce::File::createTempFile ("wav");

    double elapsed = 0.0;
    for (auto _ : state)
    {
        juce::String message;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! renderMixdown (s, rate, file, {}, message, 0, (juce::int64) rate * seconds))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
        elapsed += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    }
    file.deleteFile();

    if (elapsed > 0.0)
        state.counters["xRealTime"] = (double) seconds * (double) state.iterations() / elapsed;
}
} // namespace

BENCHMARK (renderBlock)->Arg (16)->Arg (64)->Arg (128)->Unit (benchmark::kMicrosecond);
BENCHMARK (mixdown32Tracks60s)->Unit (benchmark::kSecond)->Iterations (2);
