/*
 * Turns the play position into the stretches of cached files that are touched or let go.
 * setSession publishes a finished Plan under planLock, and pass copies the pointer under the same
 * lock and works on that copy, so a session that arrives during a pass takes effect at the next
 * one. run repeats pass and decides, from the clock and from the kernel's count of mapped pages,
 * whether the pass also releases.
 */
#include "engine/ReadAhead.h"

#include "media/AssetCache.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <unistd.h>

namespace vesk
{

namespace
{
constexpr int periodMs = 25;
constexpr juce::uint32 releaseMs = 1000;
constexpr juce::int64 releaseGrowth = 128 << 20;

using Ranges = std::vector<juce::Range<juce::int64>>;

// The file range a clip plays while the timeline runs through window.
juce::Range<juce::int64> fileRange (juce::int64 start, juce::int64 offset, juce::int64 length, juce::Range<juce::int64> window)
{
    // A clip at start 1000 with offset 200 and length 500 meets a window of 1200 to 2000 in 1200
    // to 1500, which is 400 to 700 in the file.
    const auto played = window.getIntersectionWith ({ start, start + length });
    return played.isEmpty() ? juce::Range<juce::int64>() : played - start + offset;
}

// The bytes of files (and shared memory) this process holds mapped in memory now.
juce::int64 residentFileBytes()
{
    // statm counts in pages, and its third field is the resident file and shared part. If it
    // cannot be read the result is 0, which leaves the clock alone to trigger releases.
    juce::int64 size = 0, resident = 0, shared = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%lld %lld %lld", &size, &resident, &shared) != 3)
            shared = 0;
        std::fclose (f);
    }
    return shared * (juce::int64) ::sysconf (_SC_PAGESIZE);
}

void merge (Ranges& ranges)
{
    // Once sorted by start, each range needs comparing with the last merged one only. Ranges that
    // just touch are joined too: 0 to 10, 10 to 20 and 30 to 40 become 0 to 20 and 30 to 40.
    std::sort (ranges.begin(), ranges.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    Ranges merged;
    for (auto r : ranges)
        if (! merged.empty() && r.getStart() <= merged.back().getEnd())
            merged.back() = merged.back().getUnionWith (r);
        else
            merged.push_back (r);
    ranges = std::move (merged);
}
} // namespace

ReadAhead::ReadAhead (const std::atomic<juce::int64>& playPosition, const std::atomic<bool>& loopOnIn,
                      const std::atomic<juce::int64>& loopStartIn, const std::atomic<juce::int64>& loopEndIn)
    : juce::Thread ("Velmora lettura anticipata"), position (playPosition), loopOn (loopOnIn),
      loopStart (loopStartIn), loopEnd (loopEndIn)
{
    // Until the first setSession the plan is null and pass returns at once.
    startThread();
}

ReadAhead::~ReadAhead()
{
    // Asks and waits without a limit: a pass checks the request between its reads.
    stopThread (-1);
}

void ReadAhead::setSession (const Session& session)
{
    auto next = std::make_shared<Plan>();
    next->rate = session.sampleRate;

    for (auto& track : session.tracks)
    {
        // A frozen track adds its clips as well, because the renderer goes back to them when a
        // clip is auditioned or the takes are muted.
        if (track.frozen != nullptr && track.frozen->cache != nullptr)
            next->spans.push_back ({ track.frozen->cache, 0, 0, track.frozen->getLength() });

        for (auto& clip : track.clips)
            if (clip.asset != nullptr && clip.asset->cache != nullptr)
                next->spans.push_back ({ clip.asset->cache, clip.start, clip.offset, clip.length });
    }

    // The plan is complete before the lock is taken, so the helper thread never waits for the walk
    // through the tracks.
    const std::lock_guard<std::mutex> guard (planLock);
    plan = std::move (next);
    notify();
}

void ReadAhead::pass (bool release)
{
    std::shared_ptr<const Plan> current;
    {
        const std::lock_guard<std::mutex> guard (planLock);
        current = plan;
    }
    if (current == nullptr)
        return;

    const auto pos = position.load();
    const auto ahead = (juce::int64) (current->rate * aheadSeconds);
    const auto behind = (juce::int64) (current->rate * behindSeconds);

    // What plays next: from the position on, and after the loop's end its start again.
    Ranges windows { { pos, pos + ahead } };
    const auto from = loopStart.load(), to = loopEnd.load();
    // With pos 90, ahead 30 and a loop from 40 to 100, the 20 beyond the end become a second
    // window, 40 to 60. A position at or past the loop's end gets none.
    if (loopOn.load() && from < to && pos < to && pos + ahead > to)
        windows.push_back ({ from, from + (pos + ahead - to) });

    // Letting go first: whatever goes with it, the touch right after brings back.
    if (release)
    {
        // Ranges are gathered by file because several clips may share one, and releasing for one
        // clip must not drop the pages of another. The lookup also creates an entry for a file no
        // window meets, which then goes to releaseOutside with an empty list.
        std::map<const AssetCacheFile*, Ranges> kept;
        for (auto& span : current->spans)
        {
            auto& ranges = kept[span.file.get()];
            for (auto window : windows)
            {
                const auto range = fileRange (span.start, span.offset, span.length, window.withStart (window.getStart() - behind));
                if (! range.isEmpty())
                    ranges.push_back (range);
            }
        }

        for (auto& [file, ranges] : kept)
        {
            merge (ranges);
            file->releaseOutside (ranges);
        }
    }

    for (auto& span : current->spans)
    {
        if (threadShouldExit())
            return;
        for (auto window : windows)
            if (const auto range = fileRange (span.start, span.offset, span.length, window); ! range.isEmpty())
                span.file->touch (range.getStart(), range.getLength());
    }
}

void ReadAhead::run()
{
    // Letting go goes by the clock, and sooner when a render reads gigabytes a second.
    auto lastRelease = juce::Time::getMillisecondCounter() - releaseMs;
    juce::int64 mappedAtRelease = 0;
    while (! threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The unsigned difference stays right when the millisecond counter wraps. lastRelease
        // begins releaseMs in the past, so the first pass releases.
        const bool release = now - lastRelease >= releaseMs || residentFileBytes() > mappedAtRelease + releaseGrowth;
        pass (release);
        if (release)
        {
            lastRelease = now;
            // Measured after the pass, so growth counts from what release and touch left mapped.
            mappedAtRelease = residentFileBytes();
        }
        wait (periodMs);
    }
}

} // namespace vesk
