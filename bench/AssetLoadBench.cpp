// Decoding and resampling a feature-length file: a 90-minute stereo 44.1 kHz 16-bit WAV
// loaded into a 48 kHz session, its samples written to a cache file as they come (each
// load starts without one). Reports seconds per load, the speed against real time, the
// process's peak resident memory during the load (goal: under 300 MB) and the cache
// file's size. Then the same file opened again from its cache file. Then the same sound
// as a 20-minute MP3 (lame, 192 kb/s), beside what ffmpeg alone takes to decode it to a
// WAV. The cache files go to a folder beside the source, removed after each run.

#include "bench/ProcessMemory.h"
#include "media/AssetCache.h"
#include "media/AssetLoader.h"
#include "video/VideoTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>

using namespace vesk;

namespace
{
constexpr double fileRate = 44100.0;
constexpr double minutes = 90.0;

struct LongFile
{
    explicit LongFile (double lengthMinutes = minutes)
    {
        file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("quillory-bench-long", ".wav", false);

        juce::WavAudioFormat wav;
        auto* stream = new juce::FileOutputStream (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, fileRate, 2, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return;
        }

        // One second of two sines, written over and over.
        juce::AudioBuffer<float> second (2, (int) fileRate);
        for (int i = 0; i < second.getNumSamples(); ++i)
        {
            second.setSample (0, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / fileRate));
            second.setSample (1, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / fileRate));
        }
        for (int s = 0; s < (int) (lengthMinutes * 60.0); ++s)
            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }

    ~LongFile()
    {
        file.deleteFile();
        cacheFolder().deleteRecursively();
    }

    juce::File cacheFolder() const { return file.getSiblingFile (file.getFileNameWithoutExtension() + "-cache"); }

    juce::File file;
};

juce::int64 cacheBytes (const Asset& asset)
{
    return asset.cache != nullptr ? asset.cache->getFile().getSize() : 0;
}

LongFile& ninetyMinutes()
{
    static LongFile source;
    return source;
}

void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

void loadNinetyMinutes (benchmark::State& state)
{
    auto& source = ninetyMinutes();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    long peakKb = 0;
    double seconds = 0.0;
    juce::int64 samples = 0, cacheSize = 0;

    for (auto _ : state)
    {
        source.cacheFolder().deleteRecursively();
        resetPeakResident();
        const auto start = juce::Time::getMillisecondCounterHiRes();

        juce::String error;
        auto asset = loadAsset (formats, source.file, 48000.0, error, {}, source.cacheFolder());
        if (asset == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }

        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        peakKb = std::max (peakKb, bench::processStatusKb ("VmHWM:"));
        samples = asset->buffer.getNumSamples();
        cacheSize = cacheBytes (*asset);
        benchmark::DoNotOptimize (asset->overview.data());
    }
    source.cacheFolder().deleteRecursively();

    const auto perLoad = seconds / (double) std::max<juce::int64> (1, state.iterations());
    state.counters["seconds"] = perLoad;
    state.counters["xRealTime"] = perLoad > 0.0 ? minutes * 60.0 / perLoad : 0.0;
    state.counters["peakMB"] = (double) peakKb / 1024.0;
    state.counters["assetMB"] = (double) samples * 2.0 * sizeof (float) / (1024.0 * 1024.0);
    state.counters["cacheMB"] = (double) cacheSize / (1024.0 * 1024.0);
}

// The same file once its cache file is there: what opening a saved session costs.
void openNinetyMinutesFromCache (benchmark::State& state)
{
    auto& source = ninetyMinutes();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String error;
    if (loadAsset (formats, source.file, 48000.0, error, {}, source.cacheFolder()) == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    long peakKb = 0;
    for (auto _ : state)
    {
        resetPeakResident();
        auto asset = loadAsset (formats, source.file, 48000.0, error, {}, source.cacheFolder());
        if (asset == nullptr || asset->cache == nullptr)
        {
            state.SkipWithError ("the cache file was not taken");
            break;
        }
        peakKb = std::max (peakKb, bench::processStatusKb ("VmHWM:"));
        benchmark::DoNotOptimize (asset->overview.data());
    }
    source.cacheFolder().deleteRecursively();
    state.counters["peakMB"] = (double) peakKb / 1024.0;
}
// Twenty minutes of the same sound encoded by lame. JUCE decodes it in the process and the
// loader trims the encoder's delay and padding from the info tag; the alternative would be
// ffmpeg decoding to a temporary WAV first, timed here on its own for comparison.
void loadTwentyMinutesOfMp3 (benchmark::State& state)
{
    constexpr double mp3Minutes = 20.0;
    struct Mp3File
    {
        Mp3File() : wav (mp3Minutes), file (wav.file.withFileExtension ("mp3"))
        {
            juce::String output;
            encoded = video::runTool ("lame", { "--quiet", "-b", "192", wav.file.getFullPathName(), file.getFullPathName() },
                                      output, true, 3600000) == 0;
        }
        ~Mp3File() { file.deleteFile(); }

        LongFile wav;
        juce::File file;
        bool encoded = false;
    };
    static Mp3File source;
    const auto& mp3 = source.file;
    if (! source.encoded)
    {
        state.SkipWithError ("lame could not encode the test file");
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double seconds = 0.0, ffmpegSeconds = 0.0;

    for (auto _ : state)
    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        source.wav.cacheFolder().deleteRecursively();
        juce::String error;
        auto asset = loadAsset (formats, mp3, 48000.0, error, {}, source.wav.cacheFolder());
        if (asset == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        benchmark::DoNotOptimize (asset->overview.data());
        asset.reset();

        const auto decoded = mp3.withFileExtension ("ffmpeg.wav");
        start = juce::Time::getMillisecondCounterHiRes();
        juce::String output;
        video::runTool ("ffmpeg", { "-v", "error", "-y", "-i", mp3.getFullPathName(), "-c:a", "pcm_f32le",
                                    decoded.getFullPathName() }, output, true, 3600000);
        ffmpegSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        decoded.deleteFile();
    }

    const auto n = (double) std::max<juce::int64> (1, state.iterations());
    state.counters["seconds"] = seconds / n;
    state.counters["xRealTime"] = seconds > 0.0 ? mp3Minutes * 60.0 * n / seconds : 0.0;
    state.counters["ffmpegToWavSeconds"] = ffmpegSeconds / n;
}
} // namespace

BENCHMARK (loadTwentyMinutesOfMp3)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
BENCHMARK (loadNinetyMinutes)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();
BENCHMARK (openNinetyMinutesFromCache)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();
