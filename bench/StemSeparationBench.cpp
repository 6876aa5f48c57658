// A minute of stereo at 44.1 kHz through separateClip, in both qualities, on one thread and
// on workerThreads() threads. The model is a stand-in of the real one's shapes (it writes
// three spectra of the mixture's size, fixed shares of it), so what is timed is the work
// around the model: resampling, transforms, masks, expander, crossfades and the files.
// "xRealTime" is seconds of clip per second of work; "peakMB" the process's peak resident
// memory during one separation.

#include "processing/stems/ClipSeparation.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>

using namespace vesk;
using namespace vesk::stems;

namespace
{
constexpr double clipRate = 44100.0;
constexpr int clipSeconds = 60;

const std::vector<std::vector<float>>& clip()
{
    static const auto channels = [] {
        std::vector<std::vector<float>> c (2, std::vector<float> ((size_t) (clipSeconds * clipRate)));
        juce::Random random (11);
        for (size_t i = 0; i < c[0].size(); ++i)
        {
            const double t = (double) i / clipRate;
            const float voice = 0.3f * (float) (std::sin (juce::MathConstants<double>::twoPi * 180.0 * t)
                                                * (0.6 + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * t)));
            c[0][i] = voice + 0.05f * (random.nextFloat() - 0.5f);
            c[1][i] = 0.8f * voice + 0.05f * (random.nextFloat() - 0.5f);
        }
        return c;
    }();
    return channels;
}

ModelFn standInModel()
{
    return [] (const float* spectrum, float* stems, juce::String&) {
        const float shares[] = { 0.6f, 0.25f, 0.15f };
        for (int k = 0; k < 3; ++k)
            juce::FloatVectorOperations::multiply (stems + (size_t) k * spectrumFloats, spectrum, shares[k], spectrumFloats);
        return true;
    };
}

void separate (benchmark::State& state)
{
    const bool high = state.range (0) != 0;
    const int threads = state.range (1) == 0 ? 1 : workerThreads();
    const auto& source = clip();
    const float* channels[] = { source[0].data(), source[1].data() };
    const auto folder = juce::File::createTempFile ("stems-bench");
    const std::array<juce::File, 3> outputs { folder.getChildFile ("d.wav"), folder.getChildFile ("m.wav"),
                                              folder.getChildFile ("e.wav") };
    ClipOptions options;
    options.highQuality = high;
    options.threads = threads;

    long peakKb = 0;
    for (auto _ : state)
    {
        std::ofstream ("/proc/self/clear_refs") << "5";   // the peak of this run only
        juce::String error;
        if (! separateClip (channels, 2, (juce::int64) source[0].size(), clipRate, options, outputs, standInModel(), {}, error))
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        peakKb = std::max (peakKb, bench::processStatusKb ("VmHWM:"));
    }
    folder.deleteRecursively();

    state.counters["threads"] = threads;
    state.counters["xRealTime"] = benchmark::Counter ((double) clipSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peakMB"] = (double) peakKb / 1024.0;
}
} // namespace

// quality (0 normal, 1 high) x threads (0: one, 1: workerThreads())
BENCHMARK (separate)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);
