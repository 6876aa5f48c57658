// Session renderer and offline mix-down speed. Every track plays 60 s of material through
// the dialogue role's strip (four EQ bands, compressor, limiter) with volume and pan
// automation; the master limiter is on.
//   renderBlock/N: one 512-sample block of N tracks plus the master strip; the share of
//                  the block's 10.67 ms at 48 kHz is reported as "blockShare" (goal: 128
//                  tracks under 25 %).
//   mixdown32Tracks60s/T: the whole 60 s of 32 tracks to a 24-bit WAV with T threads
//                  (0 = one per core), reported as "xRealTime" (the ratio to real time,
//                  the anchor) with the threads used ("threads") and the machine's cores
//                  ("cores"). Goals ("goal", "goalMet"): 30 or more on one thread, 150 or
//                  more with every core of an 8-core machine, when the machine is idle:
//                  "load" is the one-minute load average at the end of the run.
//   mixdownCancel10Minutes/T: a ten-minute mix-down of 32 tracks cancelled 5 % in; the
//                  time from the refusing progress call to the return, "cancelMs"
//                  (goal: under 100), and whether a file was left ("fileLeft").

#include "BenchMaterial.h"
#include "engine/MasterStrip.h"
#include "export/Mixdown.h"
#include "engine/OfflineRenderer.h"
#include "engine/RenderGraph.h"
#include "engine/RenderState.h"
#include "model/Session.h"
#include "model/StripFields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
        applyRolePreset (*track.live, 1);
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

// The one-minute load average of the machine (/proc/loadavg), 0 where there is none.
double oneMinuteLoad()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

void renderBlock (benchmark::State& state)
{
    Session s;
    buildSession (s, (int) state.range (0));
    const auto graph = RenderGraph::live (s, nullptr);
    RenderState render;
    MasterStripState master;
    master.limiter.prepare (rate);
    juce::AudioBuffer<float> out (2, block);
    const juce::ScopedNoDenormals noDenormals;

    juce::int64 position = 0;
    for (auto _ : state)
    {
        render.render (*graph, position, out, 0, block);
        renderMasterStrip (master, graph->master(), out, block);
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
    const int threads = (int) state.range (0);

    double elapsed = 0.0;
    for (auto _ : state)
    {
        juce::String message;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! renderMixdown (s, rate, file, {}, message, 0, (juce::int64) rate * seconds, threads))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
        elapsed += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    }
    file.deleteFile();

    if (elapsed > 0.0)
        state.counters["xRealTime"] = (double) seconds * (double) state.iterations() / elapsed;
    const int used = std::min (OfflineRenderer (threads).threadCount(), 32);
    state.counters["threads"] = used;
    state.counters["cores"] = OfflineRenderer::coreCount();
    const double goal = used == 1 ? 30.0 : 150.0;
    state.counters["goal"] = goal;
    state.counters["goalMet"] = elapsed > 0.0 && (double) seconds * (double) state.iterations() / elapsed >= goal;
    state.counters["load"] = oneMinuteLoad();
}

void mixdownCancel10Minutes (benchmark::State& state)
{
    // 32 tracks whose one clip is the material played over and over for ten minutes.
    Session s;
    buildSession (s, 32);
    const auto minutes10 = (juce::int64) rate * 600;
    for (auto& track : s.tracks)
    {
        const auto first = track.clips.front();
        track.clips.clear();
        for (juce::int64 at = 0; at < minutes10; at += first.length)
        {
            auto clip = first;
            clip.id = (int) (track.id * 1000 + at / first.length);
            clip.start = at;
            clip.length = std::min (first.length, minutes10 - at);
            track.clips.push_back (clip);
        }
    }

    const auto folder = juce::File::createTempFile ("cancel");
    folder.createDirectory();
    const auto file = folder.getChildFile ("mix.wav");

    double cancelMs = 0.0;
    bool fileLeft = false;
    for (auto _ : state)
    {
        double refusedAt = 0.0;
        juce::String message;
        renderMixdown (s, rate, file, [&] (double f)
        {
            if (f < 0.05)
                return true;
            refusedAt = juce::Time::getMillisecondCounterHiRes();
            return false;
        }, message, 0, minutes10, (int) state.range (0));
        cancelMs = std::max (cancelMs, juce::Time::getMillisecondCounterHiRes() - refusedAt);
        fileLeft = fileLeft || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0;
    }
    folder.deleteRecursively();

    state.counters["cancelMs"] = cancelMs;
    state.counters["fileLeft"] = fileLeft ? 1.0 : 0.0;
    state.counters["cores"] = OfflineRenderer::coreCount();
}
} // namespace

BENCHMARK (renderBlock)->Arg (16)->Arg (64)->Arg (128)->Unit (benchmark::kMicrosecond);
BENCHMARK (mixdown32Tracks60s)->Arg (1)->Arg (0)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
BENCHMARK (mixdownCancel10Minutes)->Arg (1)->Arg (0)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
