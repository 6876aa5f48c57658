#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace vesk::test
{

/** Whether the page holding address is mapped into this process now (Linux's
    /proc/self/pagemap: its "present" bit). */
inline bool pageMapped (const void* address)
{
    const auto fd = ::open ("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    std::uint64_t entry = 0;
    const auto page = reinterpret_cast<std::uintptr_t> (address) / 4096;
    const bool read = fd >= 0 && ::pread (fd, &entry, sizeof (entry), (off_t) (page * sizeof (entry))) == (ssize_t) sizeof (entry);
    if (fd >= 0)
        ::close (fd);
    return read && (entry >> 63) != 0;
}

/** How many of the pages that hold samples [from, from + num) of data are mapped now. */
inline int mappedPages (const float* data, juce::int64 from, juce::int64 num)
{
    const auto first = reinterpret_cast<std::uintptr_t> (data + from) / 4096;
    const auto last = (reinterpret_cast<std::uintptr_t> (data + from + num) - 1) / 4096;
    int count = 0;
    for (auto page = first; page <= last; ++page)
        count += pageMapped (reinterpret_cast<const void*> (page * 4096)) ? 1 : 0;
    return count;
}

/** How many pages hold samples [from, from + num) of data. */
inline int pagesOf (const float* data, juce::int64 from, juce::int64 num)
{
    return (int) ((reinterpret_cast<std::uintptr_t> (data + from + num) - 1) / 4096
                  - reinterpret_cast<std::uintptr_t> (data + from) / 4096 + 1);
}

} // namespace vesk::test
