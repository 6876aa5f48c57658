#pragma once

#include "model/Session.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk
{

/** Keeps the plug-in instances of a session's inserts for one offline render.

    Offline renders share the instances with live playback, and a processor must never
    run on two threads at once. take() waits until no other thread is running them,
    keeps them for the calling thread (the audio thread then passes those inserts dry and
    counts no latency for them), resets them and switches them to non-real-time work;
    release() switches them back, resets them and gives them back. Slots are taken in
    address order, so two renders never wait on each other. The last references the lease
    holds are dropped on the message thread, never on the render's thread.

    Use from one job thread (never the audio or the message thread). */
class ProcessorLease
{
public:
    ProcessorLease() = default;
    ~ProcessorLease();

    /** Takes every slot that is ready and has a processor (bypassed ones included) on
        every track, the master, both aux and the four group strips. While another
        thread keeps a slot, keepWaiting (may be empty) is asked every 50 ms; when it
        answers false everything taken is given back and take() returns false. */
    bool take (const Session& session, const std::function<bool()>& keepWaiting);

    /** Switches the kept processors back to real time, resets and gives them back. */
    void release();

    /** Number of slots kept. */
    size_t size() const noexcept { return slots.size(); }

private:
    void giveBack (size_t count);

    std::vector<std::shared_ptr<InsertSlot>> slots;
    bool kept = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessorLease)
};

} // namespace vesk
