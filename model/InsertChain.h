#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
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

/** Makes processors for insert descriptions: what made a slot's live processor makes
    the offline renders' own instances of it. Implemented above the model (the plug-in
    host's layer); a maker lives as long as the program. */
class InsertMaker
{
public:
    virtual ~InsertMaker() = default;

    /** A new processor for the description: stereo in and out, switched to non-real-time
        work when asked, prepared at rate for blocks of blockSize, with the base64 state
        applied (none when empty). Null with error set when it cannot be made. Called on
        the message thread when needsMessageThread says so, on any thread otherwise. */
    virtual std::unique_ptr<juce::AudioProcessor> make (const juce::PluginDescription& description,
                                                        const juce::String& state, double rate, int blockSize,
                                                        bool nonRealtime, juce::String& error) const = 0;

    /** True when the processors of this description are made, prepared, asked for their
        state and destroyed on the message thread only (VST3 plug-ins). */
    virtual bool needsMessageThread (const juce::PluginDescription& description) const = 0;
};

/** One insert of a strip: a built-in effect or a VST3 plug-in, described (description,
    saved state, bypass) as the session holds it. On the strips of the session the user
    edits, `processor` is the live instance that the plug-in host made for live playback
    (its editor is the one on screen); the renderer runs it only once `ready`. It is a
    plain processor, not a plug-in instance, because the built-in effects are the
    program's own processors and come from no plug-in format.

    The live instance is run by the audio thread alone. Offline renders never touch it:
    a render copy of the session (Session::cloneForRender) carries each insert as its
    description with the live instance's state, and the render makes instances of its own
    through `maker`. The message thread takes the processor (take/release) while it
    prepares it again; the audio thread only tries to take it and leaves the slot dry for
    that block when it cannot. */
struct InsertSlot
{
    juce::PluginDescription description;
    std::optional<juce::String> unreadDescription;   // a stored description that did not parse, saved back as read
    juce::String name;
    juce::String pendingState;
    juce::String error;
    std::atomic<bool> bypass { false };
    std::atomic<bool> ready { false };
    std::unique_ptr<juce::AudioProcessor> processor;

    /** What made (or will make) the processor; null for a slot no maker knows, which no
        offline render can copy. */
    const InsertMaker* maker = nullptr;

    std::atomic<std::thread::id> user {};

    static_assert (std::atomic<std::thread::id>::is_always_lock_free);

    /** True when the live renderer may run this slot's processor. */
    bool sounding() const noexcept
    {
        return ready.load() && ! bypass.load() && processor != nullptr;
    }

    /** The state to save or to copy: the running processor's own, else the state read
        with the slot. On the message thread when the maker says the processor needs it. */
    juce::String currentState() const;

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
};

/** The inserts of a strip in processing order. Never changed once installed on a
    strip: every edit builds a new chain and installs it with TrackLive::setChain. */
struct InsertChain
{
    std::vector<std::shared_ptr<InsertSlot>> slots;
};

/** Guards a strip's chain pointer for as long as a pointer copy or swap takes. Readers
    share it: the audio thread, which only tries, and any other thread, which waits. The
    one writer, the message thread installing a chain, has it alone. So a thread that
    reads a chain (an offline render copying the session, say) never makes the audio
    thread find it busy and play the strip dry; only an installation can, for a block. */
class ChainLock
{
public:
    /** Shares the lock unless it is being written; never waits. */
    bool tryRead() noexcept
    {
        int now = state.load();
        while (now >= 0)
            if (state.compare_exchange_weak (now, now + 1))
                return true;
        return false;
    }

    /** Shares the lock, yielding while it is being written. Not for the audio thread. */
    void read() noexcept
    {
        while (! tryRead())
            std::this_thread::yield();
    }

    void endRead() noexcept { state.fetch_sub (1); }

    /** Has the lock alone, yielding while readers copy. Not for the audio thread. */
    void write() noexcept
    {
        for (int idle = 0; ! state.compare_exchange_weak (idle, -1); idle = 0)
            std::this_thread::yield();
    }

    void endWrite() noexcept { state.store (0); }

    /** Set by the writer, under the lock, to whether the chain it installed holds a slot;
        lets the audio thread pass a strip without inserts without touching the lock. */
    void noteSlots (bool any) noexcept { slots.store (any, std::memory_order_relaxed); }
    bool mayHaveSlots() const noexcept { return slots.load (std::memory_order_relaxed); }

private:
    std::atomic<int> state { 0 };   // readers sharing it, or -1 while written
    std::atomic<bool> slots { false };
};

} // namespace vesk
