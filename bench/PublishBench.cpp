// Publishing (copy or rewrite, crossfades, lanes) and undo-push cost of large sessions.

#include "BenchMaterial.h"
#include "BenchSession.h"
#include "bench/ProcessMemory.h"

#include <benchmark/benchmark.h>

using namespace vesk;
using bench::fillSession;

namespace
{
// Publishes with the newest `held` copies kept alive. Two are held as the engine holds them,
// so the copy the engine let go is rewritten with what changed (one clip moved per publish);
// with four held none is free and every publish copies the whole session.
void publish (benchmark::State& state, size_t held)
{
    juce::AudioFormatManager formats;
    std::vector<std::shared_ptr<const Session>> kept;
    bench::Published listener ([&] (std::shared_ptr<const Session> s)
    {
        kept.push_back (std::move (s));
        if (kept.size() > held)
            kept.erase (kept.begin());
    });
    Project p (formats, 48000.0, ProjectLinks { &listener, nullptr, nullptr });
    fillSession (p, (int) state.range (0), (int) state.range (1));

    auto& moved = fieldsOf (p).session.tracks.front().clips.front();
    for (auto _ : state)
    {
        moved.start = (moved.start + 480) % 48000;
        p.publish();
        benchmark::DoNotOptimize (kept.back().get());
    }
    state.counters["clips"] = (double) (state.range (0) * state.range (1));
}

void publishSession (benchmark::State& state) { publish (state, 2); }
void publishSessionWhole (benchmark::State& state) { publish (state, 4); }

void undoPush (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    Project p (formats, 48000.0);
    fillSession (p, (int) state.range (0), (int) state.range (1));

    double bytesPerStep = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fieldsOf (p).undoStack.clear();
        fieldsOf (p).undoStack.shrink_to_fit();
        const auto before = bench::processStatusKb ("VmRSS:");
        state.ResumeTiming();

        for (int i = 0; i < 10; ++i)
            p.pushUndo();

        state.PauseTiming();
        bytesPerStep = (double) (bench::processStatusKb ("VmRSS:") - before) * 1024.0 / 10.0;
        state.ResumeTiming();
    }
    state.counters["MB_per_undo_step"] = bytesPerStep / (1024.0 * 1024.0);
    state.counters["pushes_per_iteration"] = 10;
}
} // namespace

BENCHMARK (publishSession)->Args ({ 64, 500 })->Args ({ 1, 2000 })->Unit (benchmark::kMillisecond);
BENCHMARK (publishSessionWhole)->Args ({ 64, 500 })->Args ({ 1, 2000 })->Unit (benchmark::kMillisecond);
BENCHMARK (undoPush)->Args ({ 64, 500 })->Unit (benchmark::kMillisecond)->Iterations (3);


