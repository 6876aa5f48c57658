#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vesk
{

/** An insert read from a session file whose plug-in has not been created yet. */
struct PendingInsert
{
    juce::String desc;    // plug-in description as XML text
    juce::String state;   // base64 plug-in state
    bool bypass = false;
};

/** One insert of a strip: a built-in effect or a VST3 plug-in. The processor is
    created and prepared by the plug-in host; the renderer runs it only once `ready`. */
struct InsertSlot
{
    juce::PluginDescription description;
    juce::String name;
    juce::String pendingState;
    juce::String error;
    std::atomic<bool> bypass { false };
    std::atomic<bool> ready { false };
    std::unique_ptr<juce::AudioPluginInstance> processor;

    /** True when the renderer may run this slot's processor. */
    bool sounding() const noexcept
    {
        return ready.load() && ! bypass.load() && processor != nullptr;
    }
};

/** The inserts of a strip in processing order. Never changed once installed on a
    strip: every edit builds a new chain and installs it with TrackLive::setChain. */
struct InsertChain
{
    std::vector<std::shared_ptr<InsertSlot>> slots;
};

} // namespace vesk
