#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** One reading of the computer's and the program's load. */
struct ResourceSample
{
    float systemCpu = 0.0f;          // load of the whole computer in %, 0..100
    float processCpu = 0.0f;         // this program's share in %, 0..100, of all logical processors
    double usedMemoryGb = 0.0;       // physical memory in use, GiB, 0..total
    double totalMemoryGb = 0.0;      // physical memory, GiB
    double processMemoryGb = 0.0;    // this program's resident set, GiB
    double diskMbPerSecond = 0.0;    // this program's read plus write traffic, MiB/s, at least 0
    bool valid = false;              // the rates could be computed: an earlier reading exists and time advanced
};

/** What one reading is taken from: the texts of the kernel's files and the clock. An
    empty text stands for a file that could not be read; its quantities read as 0. */
struct ProcTexts
{
    juce::String stat;          // /proc/stat
    juce::String meminfo;       // /proc/meminfo
    juce::String selfStat;      // /proc/self/stat
    juce::String selfStatus;    // /proc/self/status
    juce::String selfIo;        // /proc/self/io
    double seconds = 0.0;       // a monotonic clock
    int processors = 1;         // logical processors
    double ticksPerSecond = 100.0;   // the unit of the process's CPU times

    /** The kernel's files as they are now, the high-resolution clock, the processors the
        system has online and its clock-tick rate. */
    static ProcTexts live();
};

/** Counts the load between readings: the system's busy and total times from the first
    line of /proc/stat (busy = total - idle - iowait), the memory in use (MemTotal -
    MemAvailable), the program's CPU time (utime + stime), resident set (VmRSS) and I/O
    bytes (rchar + wchar). Each reading keeps its values for the next one. One thread
    at a time. */
class ResourceSampler
{
public:
    /** A reading of the live system. */
    ResourceSample sample() { return sample (ProcTexts::live()); }

    /** A reading of these texts: rates against the previous reading, which they replace. */
    ResourceSample sample (const ProcTexts& texts);

private:
    juce::int64 previousBusy = 0;
    juce::uint64 previousTotal = 0;
    double previousCpuSeconds = -1.0;
    double previousTime = 0.0;
    double previousIoBytes = -1.0;
};

} // namespace vesk
