#pragma once

#include <fstream>
#include <string>

namespace bench
{

/** A "kB" field of /proc/self/status, such as "VmRSS:" (resident now) or "VmHWM:" (peak). */
inline long processStatusKb (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        long value = 0;
        if (key == field && status >> value)
            return value;
    }
    return 0;
}

} // namespace bench
