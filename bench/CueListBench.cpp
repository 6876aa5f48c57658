// parseCueList on the message thread: a 10,000-row semicolon table and a 10,000-cue SRT.

#include "adr/CueListImport.h"

#include <benchmark/benchmark.h>

namespace
{
juce::String timecode (int frames)
{
    return juce::String::formatted ("%02d:%02d:%02d:%02d", frames / 90000, frames / 1500 % 60, frames / 25 % 60, frames % 25);
}

juce::String clock (int ms)
{
    return juce::String::formatted ("%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

void parseTable10k (benchmark::State& state)
{
    juce::String text ("Cue;Personaggio;TC In;TC Out;Battuta;Note\r\n");
    for (int i = 0; i < 10000; ++i)
        text << i + 1 << ";ANNA;" << timecode (90000 + i * 60) << ';' << timecode (90000 + i * 60 + 50)
             << ";\"Non ci credo, \"\"davvero\"\"\";respiro\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::adr::parseCueList (text));
}

void parseSrt10k (benchmark::State& state)
{
    juce::String text;
    for (int i = 0; i < 10000; ++i)
        text << i + 1 << "\n" << clock (i * 3000) << " --> " << clock (i * 3000 + 2500) << "\n"
             << "MARCO: <i>Dove vai</i> a quest'ora?\n- Da nessuna parte.\n\n";
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::adr::parseCueList (text));
}
} // namespace

BENCHMARK (parseTable10k)->Unit (benchmark::kMillisecond);
BENCHMARK (parseSrt10k)->Unit (benchmark::kMillisecond);
