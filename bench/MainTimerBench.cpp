// The main window's 30 Hz tick while playing a large session: 2,000 cues and 64 tracks of
// 8 inserts each. The tick's budget is the 33 ms period; the goal is under 1 ms.
//
// The hand-over of a finished take: a 60 s stereo take recorded at 44.1 kHz into a 48 kHz
// session, converted to the recording rate and placed on its track. maxStallMs is the
// longest the message thread went without turning meanwhile (the goal is under 50 ms),
// handOverMs the time until the take was placed. recordingHandOverOnTheMessageThread
// converts on the message thread first, as the program did before the conversion became
// a job, for comparison.

#include "tests/support/GapWatch.h"
#include "support/ProjectTestAccess.h"
#include "media/ConvertRecordingRate.h"
#include "model/InsertChain.h"
#include "model/Project.h"
#include "ui/main/MainComponent.h"

#include <benchmark/benchmark.h>

using namespace vesk;

namespace
{
void fillSession (MainComponent& main)
{
    auto& p = main.getProject();
    for (int t = 0; t < 64; ++t)
    {
        p.tracks().createTrack();
        auto chain = std::make_shared<InsertChain>();
        for (int i = 0; i < 8; ++i)
        {
            auto slot = std::make_shared<InsertSlot>();
            slot->description.pluginFormatName = builtinFormatName;
            chain->slots.push_back (slot);
        }
        fieldsOf (p).session.tracks.back().live->setChain (chain);
    }
    for (int c = 0; c < 2000; ++c)
    {
        AdrCue cue;
        cue.number = c + 1;
        cue.character = "Sam";
        cue.dialogue = "Una battuta di prova per il riquadro sul video.";
        cue.in = (juce::int64) c * 96000;
        cue.out = cue.in + 72000;
        p.cues().addCue (cue);
    }
}

void mainTimerTickWhilePlaying (benchmark::State& state)
{
    setenv ("JACK_DEFAULT_SERVER", "quillory-bench-no-server", 1);
    MainComponent main;
    fillSession (main);
    main.getEngine().transport.play();

    juce::int64 pos = 0;
    for (auto _ : state)
    {
        pos += 1600;   // one tick of audio at 48 kHz
        main.getEngine().transport.locate (pos);
        main.getTick().tick();
    }
    main.getEngine().transport.stop();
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
        benchmark::DoNotOptimize (main.getProject().session().hasExternalInserts());
}
BENCHMARK (externalInsertScan)->Unit (benchmark::kMicrosecond);

//==============================================================================
/** The take as the engine leaves it: 60 s of stereo at 44.1 kHz, 24 bits. */
juce::File writeDeviceRateTake()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillory-bench-take-44k1.wav");
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 24, {}, 0));
    juce::AudioBuffer<float> block (2, 4410);
    for (int second = 0; second < 60 * 10; ++second)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (second * 4410 + i) / 44100.0));
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

void handOverTake (benchmark::State& state, bool onTheMessageThread)
{
    setenv ("JACK_DEFAULT_SERVER", "quillory-bench-no-server", 1);
    MainComponent main;
    auto& project = main.getProject();
    auto& engine = main.getEngine();
    engine.recording.setRate (48000);
    engine.recording.setBits (24);
    const int track = project.tracks().addTrack();
    const auto master = writeDeviceRateTake();
    const auto take = master.getSiblingFile ("quillory-bench-take.wav");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);   // the window's start-up messages

    double longest = 0.0, total = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        master.copyFileTo (take);
        state.ResumeTiming();

        bool placed = false;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            test::GapWatch heartbeat (1);   // every turn of the message loop
            if (onTheMessageThread)
            {
                juce::MessageManager::callAsync ([&] {
                    convertRecordingRate (take, 48000.0, 24);
                    project.cues().addRecordings ({ { track, take, 0, 0, 0, {} } }, [&] (juce::StringArray) { placed = true; });
                });
            }
            else
            {
                main.getRecording().handOver ({ { track, take, 0, 0, 60 * 44100 } }, 0, 0, [&] { placed = true; });
            }
            while (! placed)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            longest = juce::jmax (longest, heartbeat.longest);
        }
        total += juce::Time::getMillisecondCounterHiRes() - started;
    }
    state.counters["maxStallMs"] = longest;
    state.counters["handOverMs"] = total / (double) state.iterations();
    state.counters["takeSeconds"] = 60;
    take.deleteFile();
    master.deleteFile();
}

void recordingHandOver (benchmark::State& state) { handOverTake (state, false); }
BENCHMARK (recordingHandOver)->Unit (benchmark::kMillisecond)->Iterations (3);

void recordingHandOverOnTheMessageThread (benchmark::State& state) { handOverTake (state, true); }
BENCHMARK (recordingHandOverOnTheMessageThread)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
