// The four drift runs of the self-test's second-card step, each on simulated clocks: 180 s
// at +100 ppm and -300 ppm, 120 s from 48 to 44.1 kHz and back. Goal: under 5 s together.

#include "selftest/RingDrift.h"

#include <benchmark/benchmark.h>

using namespace vesk;

static void secondCardDriftRuns (benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (simulateRingDrift (48004.8, 48000.0, 180.0, 1000.0));
        benchmark::DoNotOptimize (simulateRingDrift (47985.6, 48000.0, 180.0, 1000.0));
        benchmark::DoNotOptimize (simulateRingDrift (48000.0, 44100.0, 120.0, 1000.0));
        benchmark::DoNotOptimize (simulateRingDrift (44100.0, 48000.0, 120.0, 1000.0));
    }
}
BENCHMARK (secondCardDriftRuns)->Unit (benchmark::kMillisecond)->Iterations (1);
