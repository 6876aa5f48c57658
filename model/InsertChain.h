#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vesk
{

/** The plug-in format name of the program's own built-in effects. */
inline constexpr const char* builtinFormatName = "ZEV Built-in";

/** An insert read from a session file whose plug-in has not been created yet. */
struct PendingInsert
{
    juce::String desc;    // plug-in description as XML text
    juce::String state;   // base64 plug-in state
    bool bypass = false;
};

/** One insert of a strip: a built-in effect or a VST3 plug-in. The processor is
    created and prepared by the plug-in host; the renderer runs it only once `ready`.
    It is a plain processor, not a plug-in instance, because the built-in effects are the
    program's own processors and come from no plug-in format.

    Live playback and offline renders share the processor, which must never run on two
    threads at once: `user` names the thread that is using it (for one block, or for a
    whole offline render while `held` is set). The audio thread only tries to take it and
    leaves the slot dry for the block when another thread has it. */
struct InsertSlot
{
    juce::PluginDescription description;
    juce::String name;
    juce::String pendingState;
    juce::String error;
    std::atomic<bool> bypass { false };
    std::atomic<bool> ready { false };
    std::unique_ptr<juce::AudioProcessor> processor;

    std::atomic<std::thread::id> user {};
    std::atomic<bool> held { false };

    static_assert (std::atomic<std::thread::id>::is_always_lock_free);

    /** True when the renderer may run this slot's processor. */
    bool sounding() const noexcept
    {
        return ready.load() && ! bypass.load() && processor != nullptr;
    }

    /** Takes the processor for the calling thread unless another thread has it. Never
        waits; true when taken (release it with release()). */
    bool tryTake() noexcept
    {
        std::thread::id none;
        return user.compare_exchange_strong (none, std::this_thread::get_id());
    }

    /** Takes the processor for the calling thread, waiting (yielding) while another
        thread has it. Never call from the audio thread. */
    void take() noexcept
    {
        while (! tryTake())
            std::this_thread::yield();
    }

    /** Gives back a processor taken by this thread. */
    void release() noexcept { user.store (std::thread::id()); }

    /** True when the calling thread has taken the processor. */
    bool takenByThisThread() const noexcept { return user.load() == std::this_thread::get_id(); }

    /** True while another thread keeps the processor for a whole offline render. */
    bool heldElsewhere() const noexcept { return held.load() && ! takenByThisThread(); }
};

/** The inserts of a strip in processing order. Never changed once installed on a
    strip: every edit builds a new chain and installs it with TrackLive::setChain. */
struct InsertChain
{
    std::vector<std::shared_ptr<InsertSlot>> slots;
};

} // namespace vesk
