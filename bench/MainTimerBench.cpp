// The main window's 30 Hz tick while playing a large session: 2,000 cues and 64 tracks of
// 8 inserts each. The tick's budget is the 33 ms period; the goal is under 1 ms.

#include "model/InsertChain.h"
#include "model/Project.h"
#include "ui/main/MainComponent.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
void fillSession (MainComponent& main)
{
    auto& p = *main.project;
    for (int t = 0; t < 64; ++t)
    {
        p.createTrack();
        auto chain = std::make_shared<InsertChain>();
        for (int i = 0; i < 8; ++i)
        {
            auto slot = std::make_shared<InsertSlot>();
            slot->description.pluginFormatName = builtinFormatName;
            chain->slots.push_back (slot);
        }
        p.session.tracks.back().live->setChain (chain);
    }
    for (int c = 0; c < 2000; ++c)
    {
        AdrCue cue;
        cue.number = c + 1;
        cue.character = "Sam";
        cue.dialogue = "Una battuta di prova per il riquadro sul video.";
        cue.in = (juce::int64) c * 96000;
        cue.out = cue.in + 72000;
        p.addCue (cue);
    }
}

void mainTimerTickWhilePlaying (benchmark::State& state)
{
    setenv ("JACK_DEFAULT_SERVER", "quillory-bench-no-server", 1);
    MainComponent main;
    fillSession (main);
    main.engine.transport.play();

    juce::int64 pos = 0;
    for (auto _ : state)
    {
        pos += 1600;   // one tick of audio at 48 kHz
        main.engine.transport.locate (pos);
        main.timerCallback();
    }
    main.engine.transport.stop();
    state.counters["cues"] = 2000;
    state.counters["tracks"] = 64;
}
BENCHMARK (mainTimerTickWhilePlaying)->Unit (benchmark::kMicrosecond);

// The scan the audio-trouble check makes when it finds xruns: no external insert anywhere,
// so every slot of every strip is looked at.
void externalInsertScan (benchmark::State& state)
{
    setenv ("JACK_DEFAULT_SERVER", "quillory-bench-no-server", 1);
    MainComponent main;
    fillSession (main);
    for (auto _ : state)
        benchmark::DoNotOptimize (main.project->session.hasExternalInserts());
}
BENCHMARK (externalInsertScan)->Unit (benchmark::kMicrosecond);
} // namespace
