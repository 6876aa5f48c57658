// Pitch-keeping stretch and warp of a 60 s stereo take at 48 kHz. The counter "xRealTime"
// is seconds of take processed per second of work. The stretch at 0.8 also runs against
// `sox tempo 1.25` on the same take as a float WAV in the same run (counters "ours_s",
// "sox_s" and "vs_sox", our time / sox's).

#include "dsp/Warp.h"
#include "dsp/Wsola.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int takeLength = 60 * 48000;

// Speech-like material: a gliding harmonic tone under noise, in syllables of 150 ms.
const juce::AudioBuffer<float>& take()
{
    static const auto b = []
    {
        juce::AudioBuffer<float> t (2, takeLength);
        juce::Random random (5);
        double phase = 0.0;
        for (int i = 0; i < takeLength; ++i)
        {
            const auto f0 = 140.0 + 40.0 * std::sin (i * 2.0 * juce::MathConstants<double>::pi / 96000.0);
            phase += 2.0 * juce::MathConstants<double>::pi * f0 / rate;
            const float syllable = (i / 7200) % 3 == 2 ? 0.05f : 1.0f;
            const float voice = 0.3f * (float) (std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase));
            t.setSample (0, i, syllable * (voice + 0.02f * (random.nextFloat() - 0.5f)));
            t.setSample (1, i, syllable * (0.8f * voice + 0.02f * (random.nextFloat() - 0.5f)));
        }
        return t;
    }();
    return b;
}

void realTime (benchmark::State& state)
{
    state.counters["xRealTime"] = benchmark::Counter ((double) takeLength / rate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void wsola (benchmark::State& state)
{
    const auto ratio = (double) state.range (0) / 100.0;
    const auto& source = take();   // made before the timing starts
    for (auto _ : state)
    {
        auto out = wsolaStretch (source, 0, takeLength, ratio, rate);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    realTime (state);
}

double secondsOf (const std::function<bool()>& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Range 0: 1 for a stretcher kept across rounds (a render's many pieces), 0 for a fresh one
// each round (wsolaStretch).
void wsolaAgainstSox (benchmark::State& state)
{
    const bool reuse = state.range (0) != 0;
    const auto& source = take();
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory_bench_take", ".wav");
    {
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        if (writer != nullptr)
            stream.release();   // the writer owns it
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (source, 0, takeLength))
        {
            file.deleteFile();
            state.SkipWithError ("could not write the take");
            return;
        }
    }

    // CPU seconds as well as wall-clock seconds: on a busy machine the wall clock of either
    // side depends on what else runs at that moment.
    const auto threadCpu = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };
    const auto childrenCpu = [] {
        rusage u {};
        getrusage (RUSAGE_CHILDREN, &u);
        return (double) (u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1.0e-6 * (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };

    Wsola kept;
    juce::AudioBuffer<float> keptOut;
    double ours = 0.0, sox = 0.0, oursCpu = 0.0, soxCpu = 0.0;
    for (auto _ : state)
    {
        bool ok = true;
        const auto cpuBefore = threadCpu();
        const auto mine = secondsOf ([&]
        {
            if (reuse)
            {
                kept.stretch (source, 0, takeLength, 0.8, rate, keptOut);
                benchmark::DoNotOptimize (keptOut.getReadPointer (0));
            }
            else
            {
                auto out = wsolaStretch (source, 0, takeLength, 0.8, rate);
                benchmark::DoNotOptimize (out.getReadPointer (0));
            }
            return true;
        }, ok);

        oursCpu += threadCpu() - cpuBefore;

        // sox by posix_spawn: a fork would leave every page of this process copy-on-write, and
        // the next stretch would pay for it in page faults on its reused buffers.
        const auto childrenBefore = childrenCpu();
        const auto theirs = secondsOf ([&]
        {
            const auto path = file.getFullPathName().toStdString();
            const char* argv[] = { "sox", "-D", "-V1", path.c_str(), "-n", "tempo", "1.25", nullptr };
            pid_t pid = 0;
            int status = 0;
            return posix_spawnp (&pid, "sox", nullptr, nullptr, const_cast<char* const*> (argv), environ) == 0
                && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
        }, ok);
        if (! ok)
        {
            state.SkipWithError ("sox failed");
            break;
        }

        soxCpu += childrenCpu() - childrenBefore;
        state.SetIterationTime (mine);
        ours += mine;
        sox += theirs;
    }
    file.deleteFile();

    const auto rounds = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["ours_s"] = ours / rounds;
    state.counters["sox_s"] = sox / rounds;
    state.counters["vs_sox"] = ours / std::max (sox, 1.0e-9);
    state.counters["ours_cpu_s"] = oursCpu / rounds;
    state.counters["sox_cpu_s"] = soxCpu / rounds;
}

// Twenty anchors every 2.86 s, each moved by up to +-150 ms.
void warpRender (benchmark::State& state)
{
    std::vector<warp::Anchor> anchors;
    for (int k = 1; k <= 20; ++k)
    {
        const auto source = (juce::int64) k * takeLength / 21;
        anchors.push_back ({ source, source + (k % 2 == 0 ? 7200 : -4800) + 300 * k });
    }
    const auto map = warp::buildMap (anchors, takeLength, rate);
    const auto& source = take();
    if (map.size() != 20)
        state.SkipWithError ("the map lost anchors");

    for (auto _ : state)
    {
        auto out = warp::render (source, 0, takeLength, map, rate);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    realTime (state);
}
} // namespace

BENCHMARK (wsola)->Arg (80)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (wsolaAgainstSox)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5)->UseManualTime();
BENCHMARK (warpRender)->Unit (benchmark::kMillisecond);
