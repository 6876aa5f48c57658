// parseCueList: a 10,000-row semicolon table and a 10,000-cue SRT, and a megabyte of each
// shape that once took seconds or minutes (goal: under 0.2 s each, whatever the shape).

#include "adr/CueListImport.h"

#include <benchmark/benchmark.h>

#include <cstring>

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
constexpr int megabyte = 1 << 20;

juce::String repeated (const char* piece, int bytes)
{
    return juce::String::repeatedString (piece, bytes / (int) std::strlen (piece));
}

// One megabyte of hostile input per shape, by index.
juce::String hostileShape (int shape)
{
    switch (shape)
    {
        case 0:  return "In,Testo\n00:00:01:00," + repeated ("\"", megabyte);                       // one line of quotes
        case 1:  return "In,Testo\n00:00:01:00,\"" + repeated ("\n", megabyte) + "\"";             // line feeds in one cell
        case 2:  return "In,Testo\n" + repeated ("00:00:01:00,\"x\n", megabyte);                    // quotes that never close
        case 3:  return "In,Testo\n00:00:01:00," + repeated (",", megabyte);                         // delimiters
        case 4:  return "1\n00:00:01,000 --> 00:00:02,000\n" + repeated ("<i>", megabyte);          // subtitle markup
        case 5:  return repeated ("00:00:01,000 --> 00:00:02,000\n", megabyte);                      // arrows only
        case 6:  return "M A R K E R S  L I S T I N G\n#\tLOCATION\tNAME\tCOMMENTS\n1\t01:00:00:00\tA\t"
                        + repeated ("CHAR: x | ", megabyte);                                         // comment fields
        default: return repeated ("1 AX V C 01:00:00:00 01:00:01:00 01:00:00:00 01:00:01:00\n* FROM CLIP NAME: x\n", megabyte);
    }
}

void parseHostileMegabyte (benchmark::State& state)
{
    const auto text = hostileShape ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::adr::parseCueList (text));
}
} // namespace

BENCHMARK (parseTable10k)->Unit (benchmark::kMillisecond);
BENCHMARK (parseSrt10k)->Unit (benchmark::kMillisecond);
BENCHMARK (parseHostileMegabyte)->DenseRange (0, 7)->Unit (benchmark::kMillisecond);
