#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace vesk::test
{

/** A size field of /proc/self/status ("VmHWM:", "VmSize:"...), in bytes; 0 when unknown. */
inline long long processStatusBytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        long long kb = 0;
        if (key == field && status >> kb)
            return kb * 1024;
    }
    return 0;
}

/** The peak resident memory of this process, in bytes (Linux's VmHWM); 0 when unknown. */
inline long long peakMemoryBytes()
{
    return processStatusBytes ("VmHWM:");
}

/** Starts a new peak at the present resident size, so that peakMemoryBytes() measures
    what follows. False where the kernel does not allow it. */
inline bool resetPeakMemory()
{
    if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
    {
        const bool ok = std::fputs ("5", f) >= 0;
        return std::fclose (f) == 0 && ok;
    }
    return false;
}

} // namespace vesk::test
