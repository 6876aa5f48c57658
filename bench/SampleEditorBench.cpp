// The sample editor's pictures of a minute of audio at 48 kHz: the spectrogram of the
// whole minute at 1000 x 300 (goal: under 40 ms), and the editor's waveform paint of a
// 60 s stereo clip fitted to its width (980 x 480, spectrogram off).

#include "dsp/Spectrogram.h"
#include "engine/AudioEngine.h"
#include "model/Project.h"
#include "support/ClipMaker.h"
#include "support/ProjectTestAccess.h"
#include "ui/timeline/SampleEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr int minute = 48000 * 60;

std::shared_ptr<Asset> minuteOfSpeechLikeAudio()
{
    auto asset = std::make_shared<Asset>();
    asset->name = "dialogo";
    asset->buffer.setSize (2, minute);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < minute; ++n)
            asset->buffer.setSample (ch, n, 0.5f * (float) std::sin (0.013 * n * (ch + 1)) * (float) std::sin (0.00007 * n));
    asset->buildOverview();
    return asset;
}

void spectrogramOfAMinute (benchmark::State& state)
{
    const auto asset = minuteOfSpeechLikeAudio();
    for (auto _ : state)
        benchmark::DoNotOptimize (renderSpectrogram (asset->buffer, 0, minute, 48000.0, 1000, 300));
}

void waveformPaintOfAMinute (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Project project (formats, 48000.0);
    project.newSession (true);
    fieldsOf (project).session.tracks[0].clips.push_back (test::makeClip (fieldsOf (project).nextClipId++, minuteOfSpeechLikeAudio(), 0, minute));
    AudioEngine engine;

    SampleEditor editor (project, engine, project.session().tracks[0].clips[0].id, {});
    editor.setSize (980, 480);
    juce::Image image (juce::Image::ARGB, 980, 480, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paint (g);
    }
}
} // namespace

BENCHMARK (spectrogramOfAMinute)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (waveformPaintOfAMinute)->Unit (benchmark::kMillisecond)->MinTime (1.0);
