/*
 * Supplies assets, cues and a ready project for tests of the session model. Assets are either
 * filled in memory by makeAsset or written to disk and read back through loadAsset: wavAsset
 * generates noise and hands it to writtenAsset, which ends in loadTestAsset. PublishingProject
 * joins a project to a listener that collects each session it is handed.
 */
#include "support/SessionFixtures.h"

#include "media/AssetLoader.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::test
{

std::shared_ptr<Asset> makeAsset (const juce::String& name, juce::int64 samples, int channels)
{
    auto asset = std::make_shared<Asset>();
    asset->name = name;
    // Just a path for the asset to carry; makeAsset writes nothing there.
    asset->file = juce::File ("/tmp").getChildFile (name + ".wav");
    asset->buffer.setSize (channels, (int) samples);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = asset->buffer.getWritePointer (ch);
        for (int i = 0; i < (int) samples; ++i)
            data[i] = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0);
    }
    return asset;
}

std::shared_ptr<Asset> loadTestAsset (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::String error;
    auto asset = loadAsset (formats, file, 48000.0, error, {});
    // EXPECT_NE does not stop the test, so a null asset still reaches the caller.
    EXPECT_NE (asset, nullptr) << error;
    return asset;
}

std::shared_ptr<Asset> writtenAsset (juce::AudioFormatManager& formats, const juce::File& file, const Signal& signal,
                                     juce::int64 length, int channels, int bits)
{
    if (! writeAudioFile (file, 48000.0, channels, length, signal, bits))
        return nullptr;

    return loadTestAsset (formats, file);
}

std::shared_ptr<Asset> wavAsset (juce::AudioFormatManager& formats, const juce::String& name, juce::int64 samples,
                                 int seed)
{
    const auto noise = [seed] (int, juce::int64 i)
    {
        // A hash of index and seed, so a sample can be recomputed from its position alone. The
        // unsigned arithmetic wraps by definition. The remainder runs from 0 to 20000 and maps to
        // -0.5 to 0.5: 15000 gives 0.25.
        const auto h = ((juce::uint32) i + 1u) * 2654435761u + (juce::uint32) seed * 40503u;
        return 0.5f * (float) ((int) ((h >> 8) % 20001u) - 10000) / 10000.0f;
    };

    return writtenAsset (formats, scratchFolder().getChildFile (name + ".wav"), noise, samples, 1, 24);
}

PublishingProject::PublishingProject (ProjectLinks links)
{
    formats.registerBasicFormats();
    // Set before the project is constructed, so that a session published during construction would
    // be kept too. It captures this, so the object must stay at its address.
    listener.onPublished = [this] (std::shared_ptr<const Session> s) { published.push_back (std::move (s)); };
    links.listener = &listener;
    project = std::make_unique<Project> (formats, 48000.0, links);
}

int addSecondsCue (Project& project, int number, double in, double out, const juce::String& character, const juce::String& scene)
{
    AdrCue cue;
    cue.number = number;
    cue.character = character;
    cue.scene = scene;
    // The cast drops any fraction of a sample; 1.5 seconds at 48000 is 72000.
    cue.in = (juce::int64) (in * project.getSampleRate());
    cue.out = (juce::int64) (out * project.getSampleRate());
    cue.dialogue = "Dove sei stato?";
    return project.cues().addCue (cue);
}

} // namespace vesk::test
