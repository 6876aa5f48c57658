// Reading session files made to hurt: 10,000 empty tracks in 30 kB, published as the engine
// publishes them (goal: well within 5 s and 500 MB, render memory for none of them), and a million nested brackets hidden
// behind a '-' (refused by the guarded parse before JUCE's parser recurses).

#include "base/BoundedJson.h"
#include "bench/ProcessMemory.h"
#include "engine/RenderGraph.h"
#include "model/Project.h"
#include "model/SessionReader.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
void sessionOfTenThousandEmptyTracks (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Project project (formats, 48000.0);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("quillory-bench-tracks", ".qly", false);
    file.replaceWithText (R"({"tracks": [)" + juce::String::repeatedString ("{},", 9999) + "{}]}");

    for (auto _ : state)
    {
        auto result = readSessionFile (project, file, 48000.0, formats, 0, {});
        if (result.session->tracks.size() != 10000)
            state.SkipWithError ("not 10,000 tracks");
        auto published = std::make_shared<Session> (*result.session);
        const auto graph = RenderGraph::live (*published, nullptr);
        benchmark::DoNotOptimize (graph.get());
    }

    state.counters["peak_MB"] = (double) bench::processStatusKb ("VmHWM:") / 1024.0;
    file.deleteFile();
}

void nestingBehindAMinus (benchmark::State& state)
{
    const auto text = R"({"tracks": [-",)" + juce::String::repeatedString ("[", 1000000);
    for (auto _ : state)
        benchmark::DoNotOptimize (parseBoundedJson (text));
}
} // namespace

BENCHMARK (sessionOfTenThousandEmptyTracks)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (nestingBehindAMinus)->Unit (benchmark::kMillisecond)->Iterations (5);
