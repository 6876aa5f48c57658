// takes::scanFolder on the message thread: 20,000 small Broadcast-WAV takes (the walk's
// cap) four folder levels below the folder searched, each opened once for its metadata.

#include "adr/TakeImport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int takeFiles = 20000;

/** A 48-sample mono WAV stamped with a time reference, as bytes. */
juce::MemoryBlock taggedWav()
{
    juce::MemoryBlock bytes;
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavTimeReference, "172800000");
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 1, 16, metadata, 0));
        juce::AudioBuffer<float> buffer (1, 48);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 48);
    }
    return bytes;
}

/** The folder of takes, written once: 10 x 10 x 10 x 2 folders, 10 takes in each. */
struct TakeTree
{
    TakeTree()
    {
        const auto data = taggedWav();
        for (int i = 0; i < takeFiles; ++i)
        {
            const int leaf = i / 10;
            const auto folder = root.getChildFile (juce::String (leaf / 200))
                                    .getChildFile (juce::String (leaf / 20 % 10))
                                    .getChildFile (juce::String (leaf / 2 % 10))
                                    .getChildFile (juce::String (leaf % 2));
            folder.createDirectory();
            folder.getChildFile (juce::String::formatted ("Cue%05d_Anna_sc4_T%d_BEST.wav", i / 3 + 1, i % 3 + 1))
                .replaceWithData (data.getData(), data.getSize());
        }
    }

    ~TakeTree()
    {
        root.deleteRecursively();
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quillory-takes", "");
};

void scanTakeFolder20k (benchmark::State& state)
{
    static const TakeTree tree;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        int merged = 0;
        const auto found = vesk::takes::scanFolder (formats, tree.root, merged, 4);
        if (found.size() != (size_t) takeFiles)
            state.SkipWithError ("not every take was found");
        benchmark::DoNotOptimize (found.data());
    }
}
} // namespace

BENCHMARK (scanTakeFolder20k)->Unit (benchmark::kMillisecond)->Iterations (3);
