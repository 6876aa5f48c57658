/*
 * Gives the tests a real VST3 plug-in: copies its bundle into the test home, scans the copy for a
 * description, loads an instance from it and puts that on a track strip. The functions build on
 * one another in that order, down to addTestPluginInsert. Failures go to ADD_FAILURE, which does
 * not stop the test, so callers must also check for an empty description or a null pointer. Two
 * helpers then set the gain of a running instance and read back its own state.
 */
#include "support/TestPlugin.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#if QUILLORY_TSAN
 #include <dlfcn.h>
#endif

namespace vesk::test
{

juce::File testPluginBundle()
{
    // Set by the build for this file only: the bundle's path in this build tree.
    return juce::File (juce::String (QUILLORY_TEST_PLUGIN_BUNDLE));
}

juce::File testMonoPluginBundle()
{
    return juce::File (juce::String (QUILLORY_TEST_MONO_PLUGIN_BUNDLE));
}

juce::File installedTestPlugin()
{
    const auto bundle = testPluginBundle();
    const auto installed = testHome().getChildFile (".vst3").getChildFile (bundle.getFileName());
    // A directory already at the target counts as installed, so only the first call in a test home
    // copies. Its contents are not compared with the build's bundle.
    if (! installed.isDirectory() && ! (installed.getParentDirectory().createDirectory() && bundle.copyDirectoryTo (installed)))
        ADD_FAILURE() << "cannot install the test plug-in in " << installed.getFullPathName();

   #if QUILLORY_TSAN
    // ThreadSanitizer refuses the unloading of the uninstrumented plug-in: keep its module
    // resident until exit (a second, never closed reference that is never unloaded).
    static void* const resident = dlopen (installed.getChildFile ("Contents/x86_64-linux")
                                              .getChildFile (bundle.getFileNameWithoutExtension() + ".so")
                                              .getFullPathName()
                                              .toRawUTF8(),
                                          RTLD_NOW | RTLD_NODELETE);
    if (resident == nullptr)
        ADD_FAILURE() << "cannot keep the test plug-in loaded: " << dlerror();
   #endif
    return installed;
}

juce::PluginDescription testPluginDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const auto path = installedTestPlugin().getFullPathName();
    if (format.fileMightContainThisPluginType (path))
        format.findAllTypesForFile (types, path);

    // No type means the scan found nothing usable, and with several the choice of types[0] would
    // be arbitrary.
    if (types.size() != 1)
    {
        ADD_FAILURE() << "the test plug-in " << path << " gives " << types.size() << " types";
        return {};
    }
    // Returned by value, since the array deletes its descriptions when it goes out of scope.
    return *types[0];
}

std::shared_ptr<InsertSlot> testPluginSlot (PluginHost& host)
{
    const auto description = testPluginDescription();
    // An empty name marks the default description of a failed scan, which has already been
    // reported.
    if (description.name.isEmpty())
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 48000.0, PluginHost::blockSize, error);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "the test plug-in did not load: " << error;
        return nullptr;
    }

    // An empty text means success, anything else is the reason for failure; returning then
    // destroys the instance.
    const auto layout = host.prepareStereo (*instance);
    if (layout.isNotEmpty())
    {
        ADD_FAILURE() << layout;
        return nullptr;
    }

    // The slot is filled in before any chain holds it. The instance moves into it, so the slot
    // owns the processor from here on.
    auto slot = std::make_shared<InsertSlot>();
    slot->description = description;
    slot->name = description.name;
    slot->processor = std::move (instance);
    slot->maker = &PluginHost::insertMaker();
    slot->ready = true;
    return slot;
}

juce::AudioProcessor* addTestPluginInsert (TrackLive& strip, PluginHost& host)
{
    auto slot = testPluginSlot (host);
    if (slot == nullptr)
        return nullptr;

    // The new slot goes into a fresh chain with a copy of the slot list, so the chain now on the
    // strip is not altered.
    auto chain = std::make_shared<InsertChain>();
    if (strip.chain != nullptr)
        chain->slots = strip.chain->slots;
    chain->slots.push_back (slot);
    strip.setChain (chain);
    // The pointer does not own the instance and is valid only while something holds the slot.
    return slot->processor.get();
}

bool setTestPluginGain (juce::AudioProcessor& instance, float gain)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == "Gain")
        {
            parameter->setValueNotifyingHost (gain);   // its range is 0..1
            return true;
        }
    return false;
}

// Each early return leaves read false, so a caller can tell a missing state from a gain of 0.
TestPluginReport readTestPluginState (juce::AudioProcessor& instance)
{
    // The host's state wraps the plug-in's own (the IComponent part) in its XML.
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    TestPluginReport report;
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr)
        return report;
    const auto* component = head->getChildByName ("IComponent");
    if (component == nullptr)
        return report;

    juce::MemoryBlock own;
    if (! own.fromBase64Encoding (component->getAllSubText().trim()))
        return report;
    const auto state = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    if (state == nullptr || ! state->hasTagName ("QuilloryTestGain"))
        return report;

    report.read = true;
    report.gain = (float) state->getDoubleAttribute ("gain");
    report.preparedRate = state->getDoubleAttribute ("preparedRate");
    return report;
}

} // namespace vesk::test
