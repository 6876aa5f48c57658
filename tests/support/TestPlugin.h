#pragma once

#include "fx/PluginHost.h"
#include "model/TrackLive.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vesk::test
{

/** The VST3 plug-in built for the tests (tests/fixtures/plugins): stereo in and out,
    every sample multiplied by its "Gain" parameter (default testPluginDefaultGain) and
    delayed by exactly testPluginLatency samples, which it reports as its latency. */
inline constexpr int testPluginLatency = 64;
inline constexpr float testPluginDefaultGain = 0.5f;

/** The plug-in's bundle in the build tree. */
juce::File testPluginBundle();

/** The bundle of its mono-only build, "QuilloryTestMono" (mono in and out, nothing else),
    in the build tree. */
juce::File testMonoPluginBundle();

/** The plug-in installed as a user installs it: a copy of the bundle in the private
    HOME's ~/.vst3, made on first use. The host loads stored inserts only from there. */
juce::File installedTestPlugin();

/** The installed plug-in's description as the VST3 format reads it from the bundle,
    which is what an insert added from the file stores; fails the current test when there
    is none. */
juce::PluginDescription testPluginDescription();

/** A ready insert slot, in no chain, running a new instance of the plug-in made stereo
    and prepared by host; its description, name and maker are those an add from the file
    gives.
    Null after failing the test. Message thread.

    Every instance must be gone before the test ends: one that outlives the unloading of
    its module at exit (held by a retired chain, say) leaves the plug-in's own message
    thread running in unmapped code. */
std::shared_ptr<InsertSlot> testPluginSlot (PluginHost& host);

/** Installs a chain of the strip's slots followed by a new testPluginSlot on the strip
    and returns its instance, or null after failing the test. Message thread. */
juce::AudioProcessor* addTestPluginInsert (TrackLive& strip, PluginHost& host);

/** Sets the plug-in's "Gain" parameter; the plug-in's processing gets it with its next
    block. False when the parameter is missing. */
bool setTestPluginGain (juce::AudioProcessor& instance, float gain);

/** What the plug-in itself puts in its state: its gain and the rate it was last prepared
    at. `read` is false when the host's state does not hold the plug-in's. Message thread. */
struct TestPluginReport
{
    bool read = false;
    float gain = 0.0f;
    double preparedRate = 0.0;
};

TestPluginReport readTestPluginState (juce::AudioProcessor& instance);

} // namespace vesk::test
