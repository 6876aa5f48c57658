// automationValueAt over a long lane, as the renderer calls it: once per block and track.

#include "model/Automation.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
void automationValueAtPerBlock (benchmark::State& state)
{
    constexpr int tracks = 64;
    constexpr juce::int64 block = 2048;
    const auto pointCount = (int) state.range (0);

    std::vector<std::vector<AutoPoint>> lanes (tracks);
    // Points lie 480 samples apart, shifted by t in lane t, so a 2048-sample step passes four or
    // five. Values run from -80 to 11.
    for (int t = 0; t < tracks; ++t)
        for (int i = 0; i < pointCount; ++i)
            lanes[(size_t) t].push_back ({ i + 1, (juce::int64) i * 480 + t, (float) ((i * 7 + t) % 92 - 80) });

    const auto laneEnd = (juce::int64) pointCount * 480;
    juce::int64 position = 0;
    float sink = 0.0f;

    for (auto _ : state)
    {
        for (auto& lane : lanes)
            sink += automationValueAt (lane, position);
        // With 100000 points the lane ends at 48000000, so the step from 47998976 lands on 1024
        // and the second pass reads other positions.
        position = (position + block) % laneEnd;
    }
    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed (state.iterations() * tracks);
    // Inverting the rate gives the time per lookup, not lookups per second.
    state.counters["ns_per_call"] = benchmark::Counter ((double) state.iterations() * tracks,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (automationValueAtPerBlock)->Arg (100000);
