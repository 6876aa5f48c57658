// Alignment of a 10 s take to the guide at 48 kHz, as the align commands run it on the
// message thread: whole clip with a 10 s reach (a 30 s window) and with the dialog's
// default 1.5 s, and phrase by phrase with the same reaches. Arguments: reach in ms. The
// take is a copy of ten seconds of the guide; in wholeClipSlower it is said 6 % slower, so
// that the search tries other tempos too; in phrasesRepaced its pauses are 0.6 and 1.5
// times the guide's in turn, so that the whole take fits poorly and each phrase is
// searched on its own.

#include "dsp/AudioAnalysis.h"
#include "dsp/Wsola.h"
#include "model/Project.h"
#include "model/TrackRole.h"
#include "processing/GuideAlignment.h"
#include "support/ClipMaker.h"
#include "support/ProjectTestAccess.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int second = 48000;

// Speech-like sound: syllables of noise under a sine swell, pauses between words and lines.
std::shared_ptr<Asset> speech (int seconds, int seed)
{
    auto asset = std::make_shared<Asset>();
    asset->name = "voce";
    asset->buffer.setSize (1, seconds * second);
    asset->buffer.clear();
    juce::Random random (seed);
    auto* data = asset->buffer.getWritePointer (0);

    for (int pos = second / 2; pos < (seconds - 1) * second;)
    {
        const int length = (int) ((0.09 + 0.13 * random.nextDouble()) * rate);
        const auto level = 0.2f + 0.3f * random.nextFloat();
        for (int i = 0; i < length; ++i)
            data[pos + i] = level * (float) std::sin (juce::MathConstants<double>::pi * i / length) * (2.0f * random.nextFloat() - 1.0f);
        pos += length + (random.nextInt (4) == 0 ? (int) ((0.1 + 0.6 * random.nextDouble()) * rate) : second / 50);
    }
    return asset;
}

// Ten seconds of the guide from `from` with the pauses between its phrases made 0.6 and
// 1.5 times as long in turn.
juce::AudioBuffer<float> repaced (const juce::AudioBuffer<float>& guide, int from)
{
    const auto phrases = findPhrases (guide, from, 10 * second, rate, -40.0f, 0.2, 0.0);
    juce::AudioBuffer<float> take (1, 15 * second);
    take.clear();
    juce::int64 at = 0, previousEnd = 0;
    for (size_t k = 0; k < phrases.size(); ++k)
    {
        const auto [begin, end] = phrases[k];
        at += (juce::int64) ((double) (begin - previousEnd) * (k % 2 == 0 ? 0.6 : 1.5));
        take.copyFrom (0, (int) at, guide, 0, from + (int) begin, (int) (end - begin));
        at += end - begin;
        previousEnd = end;
    }
    take.setSize (1, (int) at + second / 2, true);
    return take;
}

struct Scene
{
    explicit Scene (double slower = 1.0, bool repace = false)
    {
        formats.registerBasicFormats();
        auto& tracks = fieldsOf (project).session.tracks;
        tracks[0].live->trackType = roleGuide;
        tracks[1].live->trackType = roleDialogue;

        const auto guide = speech (60, 1);
        tracks[0].clips.push_back (test::makeClip (1, guide, 0, 60 * second));

        // The take: ten seconds of the guide, 137 ms late.
        auto take = std::make_shared<Asset>();
        take->buffer = repace ? repaced (guide->buffer, 20 * second)
                              : wsolaStretch (guide->buffer, 20 * second, (int) std::lround (10 * second / slower), slower, rate);
        take->buffer.applyGain (0.7f);
        tracks[1].clips.push_back (test::makeClip (2, take, 20 * second + 6576, take->buffer.getNumSamples()));
    }

    juce::AudioFormatManager formats;
    Project project { formats, rate };
};

void wholeClipAt (benchmark::State& state, double slower)
{
    Scene scene (slower);
    const auto reach = (double) state.range (0) / 1000.0;
    std::vector<AlignResult> results;
    for (auto _ : state)
    {
        alignClipsToGuide (results, scene.project, { 2 }, reach, 0.55, false);
        state.PauseTiming();
        scene.project.undo();
        state.ResumeTiming();
    }
    if (results.size() != 1 || ! results[0].moved)
        state.SkipWithError (("the take was not aligned: " + (results.empty() ? juce::String() : results[0].note)).toRawUTF8());
}

void wholeClip (benchmark::State& state) { wholeClipAt (state, 1.0); }
void wholeClipSlower (benchmark::State& state) { wholeClipAt (state, 1.06); }

void phrasesOf (benchmark::State& state, bool repace)
{
    Scene scene (1.0, repace);
    const auto reach = (double) state.range (0) / 1000.0;
    std::vector<PhraseAlignResult> results;
    for (auto _ : state)
    {
        alignPhrasesToGuide (results, scene.project, { 2 }, reach, 0.55);
        benchmark::DoNotOptimize (results.data());
    }
    if (results.size() != 1 || results[0].newStart < 0)
        state.SkipWithError (("the take was not aligned: " + (results.empty() ? juce::String() : results[0].note)).toRawUTF8());
    else
        state.counters["placed"] = (double) results[0].matched / (double) results[0].phrases;
}

void phrases (benchmark::State& state) { phrasesOf (state, false); }
void phrasesRepaced (benchmark::State& state) { phrasesOf (state, true); }
} // namespace

BENCHMARK (wholeClip)->Arg (10000)->Arg (1500)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeClipSlower)->Arg (10000)->Arg (1500)->Unit (benchmark::kMillisecond);
BENCHMARK (phrases)->Arg (10000)->Arg (1500)->Unit (benchmark::kMillisecond);
BENCHMARK (phrasesRepaced)->Arg (10000)->Arg (1500)->Unit (benchmark::kMillisecond);
