// Freezing a 10-minute stereo track whose strip runs the EQ, the compressor and the tests'
// VST3 plug-in: the whole job as the program runs it (render on a job thread, write,
// load back, completion on the message thread), reported as "xRealTime" (goal: 150 or
// more). Needs the test plug-in, which the build makes with the tests.

#include "export/ProjectRenderers.h"
#include "fx/PluginHost.h"
#include "model/Project.h"
#include "model/StripFields.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vesk;

namespace
{
constexpr double rate = 48000.0;
constexpr int minutes = 10;

std::shared_ptr<Asset> speechLike()
{
    auto asset = std::make_shared<Asset>();
    asset->name = "dialogue";
    const int length = (int) rate * 60 * minutes;
    asset->buffer.setSize (2, length);
    juce::Random random (11);
    for (int i = 0; i < length; ++i)
    {
        // Phrases of noise under a syllable-rate swell, with pauses between them.
        const float swell = (i / 96000) % 4 == 3 ? 0.0f : 0.3f * (float) (0.5 + 0.5 * std::sin (i * 0.0013));
        for (int ch = 0; ch < 2; ++ch)
            asset->buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * swell);
    }
    return asset;
}

// Makes the freeze's own instance of the tests' plug-in from the build tree, where the
// host's maker, which loads installed plug-ins only, would not look.
class BuildTreeMaker : public InsertMaker
{
public:
    std::unique_ptr<juce::AudioProcessor> make (const juce::PluginDescription& description, const juce::String& state,
                                                double rate, int blockSize, bool nonRealtime,
                                                juce::String& error) const override
    {
        juce::VST3PluginFormat format;
        auto instance = format.createInstanceFromDescription (description, rate, blockSize, error);
        if (instance == nullptr)
            return nullptr;
        instance->setNonRealtime (nonRealtime);
        if ((error = PluginHost::prepareStereo (*instance, rate, blockSize)).isNotEmpty())
            return nullptr;
        juce::MemoryBlock bytes;
        if (bytes.fromBase64Encoding (state))
            instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
        return instance;
    }

    bool needsMessageThread (const juce::PluginDescription&) const override { return true; }
};

// The tests' plug-in as an insert slot, or null when it is not built.
std::shared_ptr<InsertSlot> testPlugin (PluginHost& host, juce::String& error)
{
    static const BuildTreeMaker maker;

#ifdef QUILLORY_TEST_PLUGIN_BUNDLE
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QUILLORY_TEST_PLUGIN_BUNDLE);
    if (types.isEmpty())
    {
        error = "no plug-in in " + juce::String (QUILLORY_TEST_PLUGIN_BUNDLE);
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*types[0], rate, PluginHost::blockSize, error);
    if (instance == nullptr || host.prepareStereo (*instance).isNotEmpty())
        return nullptr;

    auto slot = std::make_shared<InsertSlot>();
    slot->description = *types[0];
    slot->name = types[0]->name;
    slot->processor = std::move (instance);
    slot->maker = &maker;
    slot->ready = true;
    return slot;
#else
    error = "the test plug-in is built with the tests";
    return nullptr;
#endif
}

void freezeTenMinuteTrack (benchmark::State& state)
{
    PluginHost host ([] { return rate; });
    juce::String error;
    auto slot = testPlugin (host, error);
    if (slot == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    Project project (formats, rate, ProjectLinks { nullptr, nullptr, &projectRenderer() });

    const auto trackId = project.tracks().createTrack();
    const auto& track = *project.findTrack (trackId);
    project.tracks().renameTrack (trackId, "Dialoghi");
    applyRolePreset (*track.live, 1);   // the dialogue strip
    track.live->eq.enabled = true;
    track.live->comp.on = true;
    track.live->limiter = false;
    auto chain = std::make_shared<InsertChain>();
    chain->slots.push_back (slot);
    track.live->setChain (chain);

    Clip clip;
    clip.id = 1;
    clip.asset = speechLike();
    clip.length = clip.asset->getLength();
    project.clips().replaceTrackClips ((size_t) project.trackIndex (trackId), { clip });

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quillory-bench-freeze", "", false);

    double elapsed = 0.0;
    for (auto _ : state)
    {
        project.renders().unfreezeTrack (trackId);

        bool finished = false;
        juce::String text;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        project.renders().freezeTrack (trackId, folder, [&] (juce::String t)
        {
            text = t;
            finished = true;
        });
        while (! finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        elapsed += (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        if (text.isNotEmpty())
        {
            state.SkipWithError (text.toRawUTF8());
            break;
        }
        folder.deleteRecursively();
    }

    // The plug-in's last references come back to this thread before it goes.
    project.renders().unfreezeTrack (trackId);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    folder.deleteRecursively();

    if (elapsed > 0.0)
        state.counters["xRealTime"] = 60.0 * minutes * (double) state.iterations() / elapsed;
}
} // namespace

BENCHMARK (freezeTenMinuteTrack)->Unit (benchmark::kSecond)->Iterations (3);
