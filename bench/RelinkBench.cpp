// The relink search over a folder of 2,000 same-named takes too short for the clip (judged
// by their headers, never decoded) and one that fits; and how soon a cancel is heard while
// the folder is indexed, while the decoys are judged and while a long take decodes.

#include "media/AssetCache.h"
#include "model/RelinkSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

/** The loader's per-user cache moved into a folder of the benchmark's own while it runs,
    so that emptying it between rounds touches no user's files. */
struct PrivateCache
{
    explicit PrivateCache (const juce::File& folder)
    {
        if (const char* old = std::getenv ("XDG_CACHE_HOME"))
            saved = old;
        hadOne = std::getenv ("XDG_CACHE_HOME") != nullptr;
        setenv ("XDG_CACHE_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateCache()
    {
        if (hadOne)
            setenv ("XDG_CACHE_HOME", saved.c_str(), 1);
        else
            unsetenv ("XDG_CACHE_HOME");
    }

    void empty() const { vesk::userAssetCacheFolder().deleteRecursively(); }

    std::string saved;
    bool hadOne = false;
};

void writeTone (const juce::File& file, double fileRate, double seconds)
{
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 1, 24, {}, 0));
    const auto total = (int) (seconds * fileRate);
    juce::AudioBuffer<float> block (1, 48000);
    for (int done = 0; done < total; done += block.getNumSamples())
    {
        const auto n = juce::jmin (block.getNumSamples(), total - done);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, 0.2f * (float) std::sin ((done + i) * 0.05));
        writer->writeFromAudioSampleBuffer (block, 0, n);
    }
}

/** The folders, written once: 2,000 decoys of 0.2 s named "take.wav", one of 60 s; beside
    them 20,000 other small files in 200 folders, and a long take of 20 minutes at 44.1 kHz
    (a decode that takes a while) under another name. */
struct RelinkTree
{
    RelinkTree()
    {
        for (int i = 0; i < 2000; ++i)
            writeTone (root.getChildFile (juce::String (i / 100) + "/" + juce::String (i) + "/take.wav"), rate, 0.2);
        writeTone (root.getChildFile ("zz/take.wav"), rate, 60.0);
        for (int i = 0; i < 20000; ++i)
        {
            const auto file = root.getChildFile ("altro/" + juce::String (i / 100) + "/nota" + juce::String (i) + ".txt");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
        }
        writeTone (root.getChildFile ("lungo/lunga.wav"), 44100.0, 1200.0);
    }

    ~RelinkTree() { place.deleteRecursively(); }

    const juce::File place = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory-relink", "");
    const juce::File root = place.getChildFile ("cartella"), cache = place.getChildFile ("cache");
};

const RelinkTree& tree()
{
    static const RelinkTree made;
    return made;
}

vesk::Session sessionMissing (const juce::String& name, double seconds)
{
    auto asset = std::make_shared<vesk::Asset>();
    asset->file = juce::File ("/gone").getChildFile (name);
    asset->name = name;
    asset->missing = true;
    asset->length = (juce::int64) (seconds * rate);
    asset->channels = 1;
    vesk::Session session;
    session.tracks.emplace_back();
    vesk::Clip clip;
    clip.id = 1;
    clip.asset = asset;
    clip.length = 4800;
    session.tracks[0].clips.push_back (clip);
    return session;
}

void relinkAmong2000Decoys (benchmark::State& state)
{
    const auto& folders = tree();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto session = sessionMissing ("take.wav", 60.0);
    const PrivateCache cache (folders.cache);

    for (auto _ : state)
    {
        // Each round decodes the fitting take afresh.
        cache.empty();
        const auto result = vesk::relink::findMissing (formats, session, folders.root, rate, {}, {});
        if (result.relinked != 1)
            state.SkipWithError ("the take was not relinked");
    }
}

/** Seconds from a cancel asked after `afterMs` until the search returns. */
double cancelLatency (const vesk::Session& session, int afterMs)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::atomic<bool> stop { false };
    std::atomic<double> askedAt { 0.0 };
    double endedAt = 0.0;

    std::thread search ([&] {
        vesk::relink::findMissing (formats, session, tree().root, rate, {}, [&] (double) { return ! stop.load(); });
        endedAt = juce::Time::getMillisecondCounterHiRes();
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (afterMs));
    askedAt = juce::Time::getMillisecondCounterHiRes();
    stop = true;
    search.join();
    return (endedAt - askedAt.load()) / 1000.0;
}

// A cancel while the folder is indexed (early), among the decoys, and inside the long
// take's decode (a missing take of 20 minutes named as it).
void relinkCancel (benchmark::State& state)
{
    const PrivateCache cache (tree().cache);
    const auto decoys = sessionMissing ("take.wav", 60.0);
    const auto longTake = sessionMissing ("lunga.wav", 1200.0);
    const int afterMs = (int) state.range (0);
    double worst = 0.0;
    for (auto _ : state)
    {
        cache.empty();
        worst = std::max (worst, cancelLatency (state.range (1) == 0 ? decoys : longTake, afterMs));
    }
    state.counters["cancelSeconds"] = worst;
}
} // namespace

BENCHMARK (relinkAmong2000Decoys)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (relinkCancel)->Args ({ 5, 0 })->Args ({ 150, 0 })->Args ({ 600, 1 })->Unit (benchmark::kMillisecond)->Iterations (3);
