#pragma once

#include "model/Session.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk
{

class AssetCacheFile;

/** Keeps the audio the transport is about to play in memory, so that the audio thread
    finds its samples there instead of waiting for the disk in mid-callback.

    A helper thread touches, every 25 ms, the pages of the next `aheadSeconds` of every
    clip and frozen render of the published session under the play position (and, while
    the loop is on and that stretch crosses the loop's end, as much again from the loop's
    start); once a second, or as soon as the process holds 128 MB more of mapped files
    (a mix-down reads gigabytes a second), it lets go of every other page of those cache
    files but the last `behindSeconds`, so that what was played, rendered or drawn does not
    pile up in the process's memory. Assets held in memory are left alone.

    setSession runs on the message thread and the pass on the helper thread; the thread
    keeps only the mapped files and the clips' places, never a session (whose last
    reference must go on the message thread). The transport's atomics are read, never
    written; the audio thread knows nothing of this object. */
class ReadAhead : private juce::Thread
{
public:
    static constexpr double aheadSeconds = 1.5, behindSeconds = 1.0;

    /** Starts the helper thread; it follows the given transport atomics. */
    ReadAhead (const std::atomic<juce::int64>& playPosition, const std::atomic<bool>& loopOn,
               const std::atomic<juce::int64>& loopStart, const std::atomic<juce::int64>& loopEnd);

    /** Asks the helper thread to stop and waits until it has. */
    ~ReadAhead() override;

    /** Takes the clips of a session just published. Message thread. */
    void setSession (const Session& session);

    /** One pass of the helper thread: touches what lies ahead and, when release is set,
        lets go of the rest. Any thread but the audio thread (tests call it directly). */
    void pass (bool release);

private:
    struct Span
    {
        std::shared_ptr<const AssetCacheFile> file;
        juce::int64 start = 0, offset = 0, length = 0;
    };

    struct Plan
    {
        std::vector<Span> spans;
        double rate = 48000.0;
    };

    void run() override;

    const std::atomic<juce::int64>& position;
    const std::atomic<bool>& loopOn;
    const std::atomic<juce::int64>& loopStart;
    const std::atomic<juce::int64>& loopEnd;

    std::mutex planLock;
    std::shared_ptr<const Plan> plan;   // guarded by planLock

    JUCE_DECLARE_NON_COPYABLE (ReadAhead)
};

} // namespace vesk
