#pragma once

#include "model/Session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vesk
{

/** Owns the creation of every insert's processor: VST3 plug-ins through the format
    manager, forced to a stereo layout and prepared at the device rate with blocks of
    2048 samples. It re-creates a session's stored inserts after a load and prepares
    every loaded processor again after a change of device rate.

    Chains live in the strips (TrackLive): the host only builds new chains and installs
    them with TrackLive::setChain. Message thread only. */
class PluginHost
{
public:
    /** Largest block a processor is prepared for: the engine's largest sub-block. */
    static constexpr int blockSize = 2048;

    /** deviceRate answers the audio device's current sample rate. */
    explicit PluginHost (std::function<double()> deviceRate);
    ~PluginHost();

    /** Called after a processor was installed (or failed) and after a strip's inserts
        were restored. May be empty. */
    std::function<void()> onChange;

    /** Called with a finished user message when a restore fails. May be empty. */
    std::function<void (const juce::String&)> onError;

    /** Forces a stereo layout (first input and output bus stereo, the others disabled)
        and prepares the instance at the device rate with blocksSize; "" on success,
        else the message that the plug-in cannot work in stereo. */
    juce::String prepareStereo (juce::AudioPluginInstance& instance);

    /** For every strip (tracks, master, aux, groups) with stored inserts: replaces its
        chain by one new slot per stored insert, in order, with its state and bypass, and
        starts creating the processors; a description that does not parse leaves the
        slot named "?" with an error and is never instantiated. A session names its
        plug-ins but does not ship them: a plug-in whose file lies outside the VST3
        folders (vst3Folders) is never loaded, and its slot fails with "Plug-in ... non
        caricato: ...". Strips without stored inserts keep their chain. */
    void restoreAll (const Session& session);

    /** The folders where VST3 plug-ins are installed: the user's and the system's. */
    static juce::Array<juce::File> vst3Folders();

    /** True when the plug-in file (a .vst3 bundle) named by a description lies inside
        one of the VST3 folders: its absolute path (with "." and ".." resolved, as the
        VST3 format reads it) is under one of them, or its real path is under the real
        path of one of them. Links inside a VST3 folder are the user's own. */
    static bool isInstalledPlugin (const juce::String& fileOrIdentifier);

    /** Prepares every ready processor of every strip again at the device rate with
        blockSize (bypassed ones included), each released first and while no other
        thread runs it. */
    void prepareAll (const Session& session);

private:
    using Completion = std::function<void (const juce::String&)>;

    void instantiate (std::shared_ptr<InsertSlot> slot, Completion completion);
    void install (InsertSlot& slot, std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                  const Completion& completion);

    std::function<double()> deviceRate;
    juce::AudioPluginFormatManager formatManager;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};

} // namespace vesk
